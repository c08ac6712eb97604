/*
 * Starts a program with posix_spawn and follows it by process id until it is reaped. The
 * constructor turns each requested stream into a file action for the child and keeps this
 * process's pipe ends in pipes_. A pid_ above zero means a child that this object still has to
 * reap; Running and Wait collect its status through Reaped, which clears pid_. WaitFor loops over
 * Running, StopWith and Kill finish in Wait, and Detach gives the process id to a thread instead.
 */
#include "platform/core/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace {

// Owns a posix_spawn_file_actions_t for the length of one start.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The constructor calls this for the three file kinds. The two writing kinds differ in O_TRUNC,
// which empties the file, and O_APPEND, which puts each write at its end.
int OpenFlags(ChildProcess::Stream::Kind kind) {
  using Kind = ChildProcess::Stream::Kind;
  switch (kind) {
    case Kind::kReadFile: return O_RDONLY;
    case Kind::kWriteFile: return O_WRONLY | O_CREAT | O_TRUNC;
    case Kind::kAppendFile: return O_WRONLY | O_CREAT | O_APPEND;
    default: return O_RDWR;
  }
}

// Builds the null-terminated pointer array that the spawn calls take. The pointers lead into
// `strings`, which must outlive the result and stay unchanged while it is used.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
  if (argv.empty()) throw std::invalid_argument("a child process needs a program");
  SpawnActions actions;
  // The child's ends of the pipes; closed here once the child has its copies.
  std::vector<UniqueFd> childEnds;
  // A child's end must not sit on a number an earlier action of the child replaces.
  const int highest = options.streams.empty() ? 2 : std::max(2, options.streams.rbegin()->first);
  // The map is walked in ascending order, so the child's file actions also run from the lowest
  // descriptor number up.
  for (const auto& [fd, stream] : options.streams) {
    using Kind = Stream::Kind;
    switch (stream.kind) {
      case Kind::kInherit:
        break;
      case Kind::kNull:
        posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        break;
      case Kind::kReadFile:
      case Kind::kWriteFile:
      case Kind::kAppendFile:
        posix_spawn_file_actions_addopen(actions.get(), fd, stream.path.c_str(), OpenFlags(stream.kind), 0600);
        break;
      case Kind::kPipe: {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
        // Both ends get an owner at once, so that a throw further down does not leak them.
        UniqueFd read(ends[0]);
        UniqueFd write(ends[1]);
        const bool input = fd == 0;
        UniqueFd& childEnd = input ? read : write;
        // With streams 0, 1 and 2, highest is 2. If this process had descriptor 0 closed, pipe2
        // could hand out 0; the copy then gets the lowest free number from 3 up.
        if (childEnd.get() <= highest) {
          childEnd = UniqueFd(::fcntl(childEnd.get(), F_DUPFD_CLOEXEC, highest + 1));
          if (!childEnd) throw std::runtime_error(std::string("fcntl: ") + std::strerror(errno));
        }
        // dup2 onto the child's number clears close-on-exec there; the originals close at exec.
        posix_spawn_file_actions_adddup2(actions.get(), childEnd.get(), fd);
        // This end keeps close-on-exec, so the child does not hold it. A child that held the write
        // end of its own input would wait for an end of input that could not come.
        pipes_[fd] = input ? std::move(write) : std::move(read);
        childEnds.push_back(std::move(childEnd));
        break;
      }
    }
  }
  std::vector<std::string> args = argv;
  std::vector<char*> cargs = Pointers(args);
  std::vector<std::string> env = options.environment;
  // A name given in the options may now occur twice; getenv takes the first match, which is the
  // option's entry.
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> cenv = Pointers(env);
  const int rc = options.searchPath
                     ? posix_spawnp(&pid_, argv[0].c_str(), actions.get(), nullptr, cargs.data(), cenv.data())
                     : posix_spawn(&pid_, argv[0].c_str(), actions.get(), nullptr, cargs.data(), cenv.data());
  // posix_spawn returns the error number, so the message is made from rc and not from errno.
  if (rc != 0) {
    pid_ = -1;
    pipes_.clear();
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options()) {}

ChildProcess::~ChildProcess() { Kill(); }

// The source is left with pid_ at -1, so its destructor has no child to kill.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(std::exchange(other.status_, std::nullopt)),
      pipes_(std::move(other.pipes_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far is killed and reaped before its pid_ is overwritten; otherwise nothing
    // would own it any more.
    Kill();
    pid_ = std::exchange(other.pid_, -1);
    status_ = std::exchange(other.status_, std::nullopt);
    pipes_ = std::move(other.pipes_);
  }
  return *this;
}

int ChildProcess::pipe(int childFd) const {
  const auto it = pipes_.find(childFd);
  return it == pipes_.end() ? -1 : it->second.get();
}

void ChildProcess::ClosePipe(int childFd) { pipes_.erase(childFd); }

// A normal exit status lies between 0 and 255, so it cannot be mistaken for kSignalled. pid_ is
// cleared because the system may give a reaped number to another process, which a later signal
// would then hit.
void ChildProcess::Reaped(int status) {
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalled;
  pid_ = -1;
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // WNOHANG makes waitpid return 0 at once while the child is still running.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  Reaped(status);
  return false;
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds patience) {
  // Fixed once at the start, so that early wake-ups do not lengthen the wait. A patience of zero
  // still checks the child once.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // A pidfd becomes readable when the child ends: the wait needs no polling loop.
  const UniqueFd exited(pid_ > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)) : -1);
  while (Running()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Without a pidfd the loop naps for at most 10 ms between checks. With one, a single poll
    // lasts at most 60000 ms, which also keeps the value within int: a patience of 150000 ms is
    // spent in sleeps of about 60000, 60000 and 30000.
    if (exited) {
      pollfd p{exited.get(), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
    } else {
      ::poll(nullptr, 0, static_cast<int>(std::min<long long>(left.count(), 10)));
    }
  }
  // A child reaped by an earlier call gives its stored status; after Detach or a move there is
  // none, and the result is empty.
  return status_;
}

int ChildProcess::Wait() {
  if (pid_ > 0) {
    int status = 0;
    pid_t reaped = 0;
    do {
      reaped = ::waitpid(pid_, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == pid_) {
      Reaped(status);
    } else {
      // The status cannot be had, so the process id is given up and the end is reported as
      // kSignalled.
      pid_ = -1;
      status_ = kSignalled;
    }
  }
  return status_.value_or(kSignalled);
}

int ChildProcess::StopWith(int signal) {
  // The guard matters because kill with -1 would signal every process this one may signal.
  if (pid_ > 0) ::kill(pid_, signal);
  return Wait();
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  (void)Wait();
}

void ChildProcess::Detach() {
  pipes_.clear();
  if (pid_ <= 0) return;
  // Taking pid_ out makes the destructor's Kill return early. The thread works on its own copy of
  // the number and does not touch this object, which may be gone by then.
  std::thread([pid = std::exchange(pid_, -1)] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
}
