/*
 * Serves HTTP, and the game protocol when asked, until a signal, the time limit or the server's
 * own end. Run turns the arguments into Options, opens the content folder, blocks the stop
 * signals, binds the port and starts ListenThread; then it waits in poll on the signal descriptor
 * and on a pipe the listening thread writes to when it ends. The signals have to be blocked before
 * a thread starts. Cleanup is left to destructors, which run in reverse order of declaration, so a
 * return from any point in Run stops just what was started by then.
 */
#include "tools/ServeCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tools/ContentFolder.h"
#include "tools/FaultPlan.h"
#include "tools/GameServer.h"
#include "tools/ServeLog.h"
#include "tools/ServeServer.h"
#include "platform/core/UniqueFd.h"

namespace {

// The starting values double as "not given": a negative gamePort or seconds switches that feature
// off, and an empty contentDir means there is no folder to open. Run moves config into the server,
// so nothing may read it from here afterwards.
struct Options {
  int port = 0;
  int gamePort = -1;  // below 0: no game server
  double seconds = -1;  // below 0: until a signal
  std::string contentDir;
  ServeServer::Config config;
};

// Returns the status besides printing, so that a caller can report and leave in one statement.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "shell-tool serve: %s (see shell-tool serve --help)\n", message.c_str());
  return 2;
}

// Accepts digits only, so signs and spaces are refused. The limit of five characters comes before
// stoi and keeps it from overflowing: the largest text to get there is "99999", which the range
// check then refuses. "00080" is port 80.
std::optional<int> ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int port = std::stoi(text);
  if (port > 65535) return std::nullopt;
  return port;
}

std::optional<double> ParseSeconds(const std::string& text) {
  // Keeps out what strtod would also take: signs, exponents, hexadecimal numbers, "inf" and "nan".
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // The whole text has to be used up: "1.2.3" stops after "1.2" and "." uses nothing, so both are
  // refused. So many digits that the value becomes infinite are refused as well.
  if (end != text.c_str() + text.size() || !std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

// "1500000", "800K", "1.5M": bytes a second, 1 or more.
std::optional<std::uint64_t> ParseRate(std::string text) {
  // "1.5M" loses its M, parses as 1.5 and becomes 1500000; "800K" becomes 800000. Only one capital
  // letter is taken off, so "1MK" fails as a number.
  double unit = 1;
  if (!text.empty() && (text.back() == 'K' || text.back() == 'M')) {
    unit = text.back() == 'K' ? 1e3 : 1e6;
    text.pop_back();
  }
  const auto number = ParseSeconds(text);  // the same plain decimal form
  if (!number) return std::nullopt;
  const double rate = *number * unit;
  // Tested before the fraction is cut off: "0.5" would otherwise become 0, a rate RateLimiter
  // refuses, while "0.5K" is a valid 500. The upper bound keeps the conversion within 64 bits.
  if (rate < 1 || rate > 1e15) return std::nullopt;
  return static_cast<std::uint64_t>(rate);
}

// Reads the arguments into `options`; the exit status of a usage error, or nothing.
std::optional<int> ParseArguments(const std::vector<std::string>& args, Options& options) {
  // Port 0 is a valid choice, so options.port cannot show whether --port was seen.
  bool portGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> attached;  // --name=value
    if (name.rfind("--", 0) == 0) {
      // Splits at the first '=' only, so a value may contain more of them: "--content=a=b" names
      // the folder "a=b".
      if (const std::size_t equals = name.find('='); equals != std::string::npos) {
        attached = name.substr(equals + 1);
        name.resize(equals);
      }
    }
    if (name == "--center" || name == "--log-collector") {
      if (attached) return UsageError(name + " takes no value");
      continue;  // always served; the options name them for the help text and for scripts
    }
    const bool takesValue = name == "--host" || name == "--port" || name == "--content" ||
                            name == "--version-list" || name == "--installer" || name == "--fail" ||
                            name == "--drop" || name == "--seconds" || name == "--game-port" ||
                            name == "--rate";
    // Comes before the value is fetched, so that an unknown option at the end is called unknown
    // and not said to lack a value. A new option with a value needs its name in the list above as
    // well as a branch below.
    if (!takesValue) {
      if (name.size() > 1 && name[0] == '-') return UsageError("unknown option '" + name + "'");
      return UsageError("unexpected argument '" + name + "'");
    }
    std::string value;
    if (attached) {
      value = *attached;
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like: "--content --rate" names a folder
      // "--rate".
      value = args[++i];
    } else {
      return UsageError(name + " needs a value");
    }

    if (name == "--host") {
      // Nothing is stored for an accepted host, as it does not change where the server listens.
      if (value != "127.0.0.1" && value != "localhost") {
        return UsageError("--host '" + value + "' is refused: serve listens on 127.0.0.1 only");
      }
    } else if (name == "--port") {
      const auto port = ParsePort(value);
      if (!port) return UsageError("--port '" + value + "' is not a port number (0 to 65535)");
      if (portGiven) return UsageError("--port is given twice");
      portGiven = true;
      options.port = *port;
    } else if (name == "--game-port") {
      const auto port = ParsePort(value);
      if (!port) return UsageError("--game-port '" + value + "' is not a port number (0 to 65535)");
      if (options.gamePort >= 0) return UsageError("--game-port is given twice");
      options.gamePort = *port;
    } else if (name == "--content") {
      if (!options.contentDir.empty()) return UsageError("--content is given twice");
      // An empty value would look the same as an option that was not given, both to the check for
      // a second one and to Run. --version-list and --installer follow the same rule.
      if (value.empty()) return UsageError("--content needs a folder");
      options.contentDir = value;
    } else if (name == "--version-list") {
      if (!options.config.versionList.empty()) return UsageError("--version-list is given twice");
      if (value.empty()) return UsageError("--version-list needs a file");
      options.config.versionList = value;
    } else if (name == "--installer") {
      if (!options.config.installer.empty()) return UsageError("--installer is given twice");
      if (value.empty()) return UsageError("--installer needs an address");
      options.config.installer = value;
    } else if (name == "--fail" || name == "--drop") {
      // Repeated options add up in the plan, which itself refuses a second fault for the same
      // request. "--fail /versionlist:2:503" makes the second request of /versionlist answer 503.
      const auto problem =
          name == "--fail" ? options.config.faults.AddFail(value) : options.config.faults.AddDrop(value);
      if (problem) return UsageError(name + " " + *problem);
    } else if (name == "--rate") {
      const auto rate = ParseRate(value);
      if (!rate) return UsageError("--rate '" + value + "' is not a number of bytes a second (1 or more, K or M after it for 1000 or 1000000)");
      // Unlike the port options, --rate and --seconds may be repeated; the last value counts.
      options.config.rate = *rate;
    } else if (name == "--seconds") {
      const auto seconds = ParseSeconds(value);
      if (!seconds) return UsageError("--seconds '" + value + "' is not a number of seconds");
      options.seconds = *seconds;
    }
  }
  return std::nullopt;
}

// SIGINT and SIGTERM are blocked in every thread from here on (the server's threads inherit the
// mask) and read from a descriptor instead, so that a signal stops the server cleanly.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    // Blocking has to come first: an unblocked SIGINT or SIGTERM would take its default action and
    // end the process instead of waiting for the descriptor. The old mask is kept for the
    // destructor.
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    // The -1 asks for a new descriptor. A failure is not reported here; Run finds it by testing
    // fd().
    fd_ = UniqueFd(::signalfd(-1, &set_, SFD_CLOEXEC));
  }
  ~StopSignals() {
    // A second signal that came while stopping would end the process once unblocked; it was
    // meant for this server, which has stopped.
    const timespec now{0, 0};
    // With a zero timeout this takes one pending signal at a time and fails once none is left. It
    // also takes the signal that stopped the server, because Run only polls the descriptor and
    // does not read it. It has to happen while the signals are still blocked.
    while (sigtimedwait(&set_, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  int fd() const { return fd_.get(); }

 private:
  sigset_t set_{};
  sigset_t previous_{};
  UniqueFd fd_;
};

// Runs the server on its own thread; the thread writes a byte to `ended` when the server stops.
// Going away, it stops the server and waits for the thread.
class ListenThread {
 public:
  // The thread starts in the body, after all members are initialized, because it uses server_ and
  // finished_ at once. Both the server and the `ended` descriptor have to stay valid until the
  // destructor has joined the thread.
  ListenThread(ServeServer& server, int ended) : server_(server) {
    thread_ = std::thread([this, ended] {
      server_.Listen();
      // Ends the waiting loops below even when Listen returned without the server ever running. It
      // is set before the byte is written, so it already holds when the pipe wakes a reader.
      finished_ = true;
      const char byte = 0;
      // Tries again only when a signal interrupted the write. The single byte finds room in the
      // pipe, as nothing else writes to it.
      while (::write(ended, &byte, 1) < 0 && errno == EINTR) {
      }
    });
  }
  ~ListenThread() {
    // Stop() only acts on a running server; one that has not started yet would never be stopped.
    while (!server_.IsRunning() && !finished_) std::this_thread::yield();
    // Makes Listen return, which the join below relies on. The join cannot be left out: destroying
    // a std::thread that is still joinable terminates the program.
    server_.Stop();
    thread_.join();
  }
  ListenThread(const ListenThread&) = delete;
  ListenThread& operator=(const ListenThread&) = delete;

  // Waits until the server accepts requests; false when it ended instead.
  bool WaitUntilRunning() const {
    while (!server_.IsRunning() && !finished_) std::this_thread::yield();
    // Asked once more because the loop also ends when finished_ is set.
    return server_.IsRunning();
  }

 private:
  ServeServer& server_;
  // Written by the listening thread and read by the one that owns this object, hence atomic.
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

int Run(const std::vector<std::string>& args) {
  Options options;
  if (const auto status = ParseArguments(args, options)) return *status;
  if (!options.contentDir.empty()) {
    // Opened before any port or thread exists, so a wrong folder is reported with nothing to undo.
    Result<ContentFolder> content = ContentFolder::Open(options.contentDir);
    if (!content) {
      std::fprintf(stderr, "shell-tool serve: --content %s: %s\n", options.contentDir.c_str(),
                   content.error().c_str());
      return 1;
    }
    options.config.content = std::move(content).value();
  }

  // Declared ahead of everything that starts threads, for two reasons: those threads inherit the
  // blocked signals, and the old mask comes back only after the objects declared below are gone.
  const StopSignals signals;
  if (signals.fd() < 0) {
    std::fprintf(stderr, "shell-tool serve: cannot watch for signals: %s\n", std::strerror(errno));
    return 1;
  }
  int endedPipe[2];
  if (::pipe2(endedPipe, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "shell-tool serve: %s\n", std::strerror(errno));
    return 1;
  }
  // Both ends get an owner right away, so every return closes them. They are declared before
  // ListenThread and therefore stay open until its thread, which writes to the pipe, has been
  // joined.
  const UniqueFd endedRead(endedPipe[0]);
  const UniqueFd endedWrite(endedPipe[1]);

  ServeLog log(stdout);
  ServeServer server(std::move(options.config), log);
  // Returns the port really in use, which differs from the requested one when that was 0; the
  // messages below need the real one.
  const int port = server.Bind(options.port);
  if (port < 0) {
    std::fprintf(stderr, "shell-tool serve: cannot listen on 127.0.0.1:%d (is the port in use?)\n",
                 options.port);
    return 1;
  }
  // The port is bound by now, so a port in use has been reported before a thread is started.
  const ListenThread listening(server, endedWrite.get());
  if (!listening.WaitUntilRunning()) {
    std::fprintf(stderr, "shell-tool serve: the server did not start on 127.0.0.1:%d\n", port);
    return 1;
  }
  // Printed only once requests are accepted, so a script can wait for this line and then connect.
  log.Line("listening on http://127.0.0.1:" + std::to_string(port));
  // Created in any case but started only with --game-port. Being declared after the listening
  // thread, it is destroyed first.
  GameServer game(log);
  if (options.gamePort >= 0) {
    const int gamePort = game.Start(options.gamePort);
    if (gamePort < 0) {
      std::fprintf(stderr, "shell-tool serve: cannot listen for the game on 127.0.0.1:%d (is the port in use?)\n",
                   options.gamePort);
      return 1;
    }
    log.Line("game server listening on 127.0.0.1:" + std::to_string(gamePort));
  }

  // The time for --seconds counts from here, after the servers have started.
  const auto start = std::chrono::steady_clock::now();
  pollfd watched[2] = {{signals.fd(), POLLIN, 0}, {endedRead.get(), POLLIN, 0}};
  for (;;) {
    int timeout = -1;
    // Worked out anew in each round from a steady clock, so neither an interrupted poll nor a
    // change of the system time shifts the end. "--seconds 0" returns before the first poll;
    // without the option the timeout stays -1, which waits without limit.
    if (options.seconds >= 0) {
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double remaining = options.seconds - elapsed;
      if (remaining <= 0) return 0;
      // Rounds up, because 0.4 ms cut down to 0 would make the loop spin until the time is over. A
      // wait longer than an int of milliseconds, about 24 days, is capped, and the loop goes round
      // again for the rest.
      timeout = static_cast<int>(std::min(std::ceil(remaining * 1000), static_cast<double>(INT_MAX)));
    }
    const int ready = ::poll(watched, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "shell-tool serve: %s\n", std::strerror(errno));
      return 1;
    }
    // Tested before the pipe, so a signal that arrives together with the server's end still counts
    // as a normal stop. Any event flag is enough, not just POLLIN.
    if (watched[0].revents != 0) return 0;  // SIGINT or SIGTERM: ListenThread stops the server
    // Nothing in this loop stops the server, so a byte in the pipe means that Listen returned by
    // itself.
    if (watched[1].revents != 0) {
      std::fprintf(stderr, "shell-tool serve: the server stopped unexpectedly\n");
      return 1;
    }
  }
}

}  // namespace

// The options, defaults and exit statuses described here are fixed in Options, ParseArguments,
// FaultPlan and Run; a change there has to be made in this text too.
ToolCommand ServeCommand() {
  return {
      "serve", "serve content, the version list and the central server on 127.0.0.1",
      "usage: shell-tool serve [options]\n"
      "\n"
      "Serves over HTTP, on 127.0.0.1 only, everything the client talks to, for the demo and for\n"
      "manual tests. Once it accepts requests it prints\n"
      "  serve: listening on http://127.0.0.1:PORT\n"
      "then one line per request, followed by lines about it (form fields, faults, errors):\n"
      "  serve: METHOD PATH?QUERY -> STATUS BYTES       (\"dropped 0\" for a dropped connection)\n"
      "It runs until SIGINT or SIGTERM, or for --seconds, and then exits with status 0.\n"
      "\n"
      "options:\n"
      "  --host HOST            127.0.0.1 (the default) or localhost; no other address is served\n"
      "  --port N               the port; 0 (the default) takes any free port\n"
      "  --content DIR          the files under DIR at /content/PATH; a Range request for one\n"
      "                         range of bytes is answered with 206 Partial Content\n"
      "  --version-list FILE    the plain JSON version list FILE, scrambled, at /versionlist;\n"
      "                         read again for every request; not JSON: 500 and the reason\n"
      "  --installer URL        what /center?action=platformbox&pid=N answers (default\n"
      "                         http://127.0.0.1:PORT/installer/shell-latest.apk)\n"
      "  --center               the central server at /center (always on):\n"
      "                         action=platformbox the installer address, action=MobileData \"ok\",\n"
      "                         any other action 400\n"
      "  --log-collector        the log collector at /log (always on): takes form POSTs, prints\n"
      "                         their fields as \"serve: log: NAME=VALUE ...\", answers \"ok\"\n"
      "  --fail PATH:N[:STATUS] the Nth request (from 1) of PATH (exact, without query, e.g.\n"
      "                         /versionlist) answers STATUS (400 to 599, default 500); repeatable\n"
      "  --drop PATH:N          the Nth request of PATH loses its connection, unanswered;\n"
      "                         repeatable\n"
      "  --rate BYTES           send /content/ files at BYTES a second, all transfers together\n"
      "                         (K or M after the number: thousands, millions; e.g. 1.5M), as\n"
      "                         over a phone's connection; default: as fast as possible\n"
      "  --game-port N          also run the game server on 127.0.0.1:N (0 = any free port),\n"
      "                         announced as \"serve: game server listening on 127.0.0.1:PORT\":\n"
      "                         answers each ReqHeart (1009) with a ResHeart (1010: nowTime in\n"
      "                         milliseconds since the Unix epoch, the echoed clientTime), echoes\n"
      "                         every other frame, prints one \"serve: game #N: frame ...\" line a frame\n"
      "  --seconds S            stop after S seconds\n"
      "\n"
      "Exit status: 0 stopped, 1 could not serve (folder missing, port taken), 2 bad usage.\n",
      Run};
}
