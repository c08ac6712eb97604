#include "platform/assets/BundleFinisher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/assets/ContentFiles.h"
#include "platform/assets/EndedWork.h"
#include "platform/core/Log.h"
#include "platform/web/WebService.h"

namespace {

// The bytes were just written, so they are still in memory: large reads cost little more than the
// digest itself.
constexpr std::size_t READ_CHUNK = 256 * 1024;

std::string Reason(const std::string& what, const std::string& path, int error) {
  return what + " '" + path + "': " + std::strerror(error);
}

// Asks the system to start writing the range to the disk now, without waiting for it, so that the
// record's later flush finds little left to do. Only a hint: that flush reports any real error.
void StartWriteOut(int fd, std::int64_t from, std::int64_t length) {
#if defined(__linux__)
  ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  (void)from;
  (void)length;
#endif
}

}  // namespace

BundleFinisher::BundleFinisher(WebService& web, std::size_t threads)
    : web_(web), maxThreads_(std::max<std::size_t>(threads, 1)) {}

BundleFinisher::~BundleFinisher() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.NotifyAll();
  // No thread is started any more (that happens on the frame thread, which is here), so the list
  // is moved out under the lock and joined without it.
  std::vector<std::thread> workers;
  {
    MutexLock lock(mutex_);
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) worker.join();
  for (std::size_t i = 0; i < completions_.size(); ++i) web_.RemoveOutsideWork();
  // The queued streams close their files and the completions let go of what they hold as the
  // members go, here on the frame thread.
}

std::shared_ptr<BundleFinisher::Stream> BundleFinisher::Open(UniqueFd file) {
  return std::shared_ptr<Stream>(new Stream(std::move(file)));
}

std::shared_ptr<BundleFinisher::Stream> BundleFinisher::OpenLater(std::string path, const BundleCache& cache) {
  std::shared_ptr<Stream> stream(new Stream(UniqueFd()));
  stream->makePath_ = std::move(path);
  stream->makeCache_ = &cache;
  MutexLock lock(mutex_);
  if (workers_.size() < maxThreads_ && idle_ <= toMake_.size() + queue_.size()) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // Only a head start: AwaitFile makes the file when no worker got to it.
    }
  }
  toMake_.push_back(stream);
  wake_.NotifyOne();
  return stream;
}

void BundleFinisher::Make(Stream& s) {
  const std::string path = s.makePath_;
  const BundleCache& cache = *s.makeCache_;
  mutex_.Unlock();
  std::string error;
  UniqueFd file;
  try {
    Result<UniqueFd> opened = cache.OpenPartialFile(path, true);
    if (opened) {
      file = std::move(opened).value();
    } else {
      error = opened.error();
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  mutex_.Lock();
  s.file_ = std::move(file);
  s.makeError_ = std::move(error);
  s.made_ = true;
  made_.NotifyAll();
}

Result<void> BundleFinisher::AwaitFile(Stream& stream) {
  MutexLock lock(mutex_);
  if (!stream.making_) {
    stream.making_ = true;
    Make(stream);
  }
  while (!stream.made_) made_.Wait(mutex_);
  if (stream.file_) return {};
  return Failure{stream.makeError_};
}

void BundleFinisher::Enqueue(const std::shared_ptr<Stream>& stream, std::string& warning) {
  if (workers_.size() < maxThreads_ && idle_ <= queue_.size()) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error& e) {
      // With a worker running the stream only waits longer; without one it could never end.
      if (workers_.empty()) throw;
      warning = std::string("bundle finishing goes on with fewer threads: ") + e.what();
    }
  }
  queue_.push_back(stream);
  stream->queued_ = true;
  wake_.NotifyOne();
}

void BundleFinisher::Written(const std::shared_ptr<Stream>& stream, std::int64_t size) {
  std::string warning;
  {
    MutexLock lock(mutex_);
    Stream& s = *stream;
    s.written_ = size;
    if (s.queued_ || s.busy_ || s.abandoned_ || size - s.taken_ < STEP_BYTES) return;
    try {
      Enqueue(stream, warning);
    } catch (const std::system_error& e) {
      // The early work is only a head start: the submit does it all, or reports this same failure.
      warning = std::string("bundle finishing cannot start a thread yet: ") + e.what();
    }
  }
  // Logged after the lock is let go: a log handler may take its own locks or call back in.
  if (!warning.empty()) Log::Warning(warning);
}

void BundleFinisher::Emptied(Stream& stream) {
  MutexLock lock(mutex_);
  ++stream.generation_;
  stream.written_ = 0;
  stream.taken_ = 0;
}

void BundleFinisher::Abandon(Stream& stream) {
  MutexLock lock(mutex_);
  stream.abandoned_ = true;
  // A file being made is there once this returns, so that whoever removes it removes it for good.
  while (stream.making_ && !stream.made_) made_.Wait(mutex_);
}

void BundleFinisher::Submit(std::shared_ptr<Stream> stream, Target target, Completion done) {
  const std::uint64_t id = nextId_++;
  completions_.emplace(id, std::move(done));
  // Takes the completion back when the stream cannot be queued.
  struct Undo {
    std::unordered_map<std::uint64_t, Completion>& completions;
    std::uint64_t id;
    bool queued = false;
    ~Undo() {
      if (!queued) completions.erase(id);
    }
  } undo{completions_, id};
  std::string warning;
  {
    MutexLock lock(mutex_);
    // Outcomes are posted by the workers, which must not fail for want of memory.
    ended_.reserve(completions_.size());
    // A busy worker sees the submit when its turn goes on; a queued stream is taken up anyway.
    if (!stream->queued_ && !stream->busy_) Enqueue(stream, warning);
    stream->target_ = std::move(target);
    stream->id_ = id;
    stream->submitted_ = true;
  }
  undo.queued = true;
  web_.AddOutsideWork();
  if (!warning.empty()) Log::Warning(warning);
}

void BundleFinisher::Deliver() {
  std::vector<std::pair<std::uint64_t, Outcome>> ended;
  {
    MutexLock lock(mutex_);
    // Moved out element by element: the list keeps the room Submit reserved.
    ended.assign(std::make_move_iterator(ended_.begin()), std::make_move_iterator(ended_.end()));
    ended_.clear();
  }
  RunEndedWork(ended, completions_, web_, "a bundle finish");
}

std::size_t BundleFinisher::InWork() {
  MutexLock lock(mutex_);
  // Every ended outcome belongs to a completion still listed: they are removed together in Deliver.
  return completions_.size() - std::min(ended_.size(), completions_.size());
}

void BundleFinisher::SetHeldForTesting(bool held) {
  {
    MutexLock lock(mutex_);
    held_ = held;
  }
  wake_.NotifyAll();
}

void BundleFinisher::Work() {
  MutexLock lock(mutex_);
  for (;;) {
    ++idle_;
    while (!stopping_ && toMake_.empty() && (held_ || queue_.empty())) wake_.Wait(mutex_);
    --idle_;
    if (stopping_) return;
    if (!toMake_.empty()) {
      std::shared_ptr<Stream> stream = std::move(toMake_.front());
      toMake_.pop_front();
      if (stream->making_ || stream->abandoned_) continue;
      stream->making_ = true;
      Make(*stream);
      lock.Unlock();
      stream.reset();
      lock.Lock();
      continue;
    }
    std::shared_ptr<Stream> stream = std::move(queue_.front());
    queue_.pop_front();
    stream->queued_ = false;
    stream->busy_ = true;
    Turn(stream);
    stream->busy_ = false;
    // The last owner closes the file: not under the lock.
    lock.Unlock();
    stream.reset();
    lock.Lock();
  }
}

void BundleFinisher::Turn(const std::shared_ptr<Stream>& stream) {
  Stream& s = *stream;
  for (;;) {
    if (stopping_ || s.abandoned_) return;
    const std::int64_t written = s.written_;
    const std::uint64_t generation = s.generation_;
    const bool submitted = s.submitted_;
    // Small additions wait for more, but a submitted stream is finished whatever is left.
    if (!submitted && (s.cut_ || !s.failure_.empty() || written - s.taken_ < STEP_BYTES)) return;
    mutex_.Unlock();
    bool whole = false;
    try {
      if (s.shaGeneration_ != generation) {
        s.sha_.Reset();
        s.hashed_ = 0;
        s.shaGeneration_ = generation;
        s.failure_.clear();
        s.cut_ = false;
      }
      const std::int64_t from = s.hashed_;
      whole = s.failure_.empty() && TakeUpTo(s, written);
      if (whole && !submitted) StartWriteOut(s.Fd(), from, written - from);
    } catch (const std::exception& e) {
      // The digest failed (out of memory, or the crypto library): the finish reports it.
      s.failure_ = e.what();
    }
    mutex_.Lock();
    // Emptied meanwhile: what was read is void, and the next round starts over.
    if (s.generation_ != generation) continue;
    s.taken_ = s.hashed_;
    // Every byte up to `written` was in the file before the frame thread said so, and only an
    // emptying (counted above) takes bytes away: a short read means another hand cut the file.
    if (!whole && s.failure_.empty()) s.cut_ = true;
    if (!submitted) continue;
    mutex_.Unlock();
    Outcome outcome = Conclude(s);
    mutex_.Lock();
    // Never allocates: Submit reserved room for every outstanding finish.
    ended_.emplace_back(s.id_, std::move(outcome));
    // The frame thread may be waiting for network activity with nothing else in flight.
    web_.Wake();
    return;
  }
}

bool BundleFinisher::TakeUpTo(Stream& s, std::int64_t end) {
  thread_local std::vector<char> buffer(READ_CHUNK);
  while (s.hashed_ < end) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(end - s.hashed_, READ_CHUNK));
    const ssize_t got = ::pread(s.Fd(), buffer.data(), want, static_cast<off_t>(s.hashed_));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      s.failure_ = std::string("cannot read the partial file: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) return false;
    s.sha_.Update(buffer.data(), static_cast<std::size_t>(got));
    s.hashed_ += got;
  }
  return true;
}

BundleFinisher::Outcome BundleFinisher::Conclude(Stream& s) {
  Outcome outcome;
  const Target& target = s.target_;
  try {
    if (!s.failure_.empty()) {
      outcome.error = s.failure_;
      return outcome;
    }
    if (s.cut_) {
      outcome.error = "'" + target.partialPath + "' got shorter while it was read";
      return outcome;
    }
    if (s.hashed_ != target.size) {
      outcome.error = "the partial file has " + std::to_string(s.hashed_) + " bytes, the catalog says " +
                      std::to_string(target.size);
      return outcome;
    }
    const std::string digest = s.sha_.FinishHex();
    if (digest != target.sha256) {
      // These bytes can never become the bundle: a later try starts from nothing.
      s.file_.Reset();
      ::unlink(target.partialPath.c_str());
      outcome.error = "SHA-256 mismatch: the file has " + digest + ", the catalog says " + target.sha256;
      return outcome;
    }
    // No flush here: a killed process leaves the page cache intact, and for a power loss the
    // cache's record lists a bundle only after it has been flushed; a bundle it does not list is
    // hashed again before it counts.
    if (s.file_.Close() != 0) {
      outcome.error = Reason("cannot write", target.partialPath, errno);
      return outcome;
    }
    if (::rename(target.partialPath.c_str(), target.bundlePath.c_str()) != 0) {
      outcome.error = Reason("cannot move the bundle into the cache at", target.bundlePath, errno);
      return outcome;
    }
    if (target.cache != nullptr) target.cache->Admit(target.bundle);
    outcome.succeeded = true;
  } catch (const std::exception& e) {
    // Out of memory, or the digest could not be finished: reported as the bundle's failure.
    outcome.succeeded = false;
    outcome.error = e.what();
  }
  return outcome;
}
