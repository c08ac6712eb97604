/*
 * Turns each log call into a count, a console line and a handler call. Write does these in order:
 * it counts, prints under the console lock, then dispatches at once on the frame thread or queues
 * the line for DeliverQueued. All threads share one LogState, whose console settings and queue
 * have separate locks; they are taken one after the other, not nested. A thread-local flag marks a
 * running dispatch, and both Dispatch and DeliverQueued return early while it is set.
 */
#include "platform/core/Log.h"

#include "platform/core/Mutex.h"

#include <array>
#include <atomic>
#include <deque>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Callbacks = std::vector<Log::HandlerList::Callback>;

// Must stay one above the highest LogType number, since it sizes counts and bounds IsKnown.
constexpr std::size_t TYPE_COUNT = 5;

// A cast can put other numbers into a LogType, so the number itself is checked: -1 and 5 fail,
// while 0 to 4 pass and are valid indexes into counts.
bool IsKnown(LogType type) {
  const int n = static_cast<int>(type);
  return n >= 0 && n < static_cast<int>(TYPE_COUNT);
}

struct QueuedLine {
  LogType type;
  std::string text;
  std::string stackTrace;
};

struct LogState {
  std::atomic<std::thread::id> frameThread{std::this_thread::get_id()};
  std::atomic<std::uint64_t> frames{0};
  std::array<std::atomic<std::uint64_t>, TYPE_COUNT> counts{};

  Mutex consoleMutex;
  std::FILE* console GUARDED_BY(consoleMutex) = stderr;
  bool json GUARDED_BY(consoleMutex) = false;
  std::function<void()> beforeLine GUARDED_BY(consoleMutex);

  Mutex queueMutex;
  std::deque<QueuedLine> queue GUARDED_BY(queueMutex);
  std::uint64_t dropped GUARDED_BY(queueMutex) = 0;

  Log::HandlerList hook;  // frame thread only
};

// Never destroyed: threads and static destructors may still log while the process exits.
LogState& State() {
  static LogState* const state = new LogState;
  return *state;
}

// Creates the state during static initialisation, so the thread that runs it (the main thread)
// is the frame thread until SetFrameThread says otherwise.
[[maybe_unused]] const bool g_stateCreated = (State(), true);

// Set while the hook's handlers run on this thread; lines they write are printed only.
thread_local bool t_dispatching = false;

// The destructor clears the flag even when an exception leaves the handler loop; a flag left set
// would stop this thread from handing on lines. Resetting to plain false is enough because
// Dispatch returns before opening a second scope on the same thread.
class DispatchScope {
 public:
  DispatchScope() { t_dispatching = true; }
  ~DispatchScope() { t_dispatching = false; }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;
};

// A warning "low" with the stack trace "a.cpp:3" gives "[warning] low", then "a.cpp:3" on its own
// line. The line break is added only where the trace lacks one, so no blank line follows.
std::string PlainLine(LogType type, const std::string& text, const std::string& stackTrace) {
  std::string line = "[" + Log::LevelName(type) + "] " + text + "\n";
  if (!stackTrace.empty()) {
    line += stackTrace;
    if (stackTrace.back() != '\n') line += '\n';
  }
  return line;
}

std::string JsonLine(LogType type, const std::string& text, const std::string& stackTrace, bool onFrameThread,
                     std::uint64_t frame) {
  nlohmann::ordered_json line;
  line["level"] = Log::LevelName(type);
  line["type"] = static_cast<int>(type);
  line["text"] = text;
  line["stack"] = stackTrace;
  line["thread"] = onFrameThread ? "frame" : "other";
  if (onFrameThread) line["frame"] = frame;
  // An indent of -1 keeps the object on one line, and line breaks inside the text are escaped.
  // With the default error handler, dump would throw on invalid UTF-8.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void Print(LogState& state, LogType type, const std::string& text, const std::string& stackTrace,
           bool onFrameThread) {
  MutexLock lock(state.consoleMutex);
  if (state.console == nullptr) return;
  if (state.beforeLine) state.beforeLine();
  // Formatted under the lock because json is guarded by it.
  const std::string line = state.json ? JsonLine(type, text, stackTrace, onFrameThread, state.frames.load())
                                      : PlainLine(type, text, stackTrace);
  std::fwrite(line.data(), 1, line.size(), state.console);
  std::fflush(state.console);
}

void Dispatch(LogState& state, LogType type, const std::string& text, const std::string& stackTrace) {
  if (t_dispatching || state.hook.Empty()) return;
  // A copy, so handlers may add or remove handlers while the line is handed round.
  // One at a time, not Invoke: one failing handler must not keep a line from the others.
  const Callbacks handlers = state.hook.Snapshot();
  DispatchScope scope;
  for (const auto& handler : handlers) {
    try {
      handler(text, stackTrace, type);
    } catch (const std::exception& e) {
      // Printed and counted only: t_dispatching keeps it from the handlers.
      Log::Exception(std::string("a log handler failed: ") + e.what());
    }
  }
}

}  // namespace

void Log::Info(const std::string& text) { Write(LogType::Log, text); }
void Log::Warning(const std::string& text) { Write(LogType::Warning, text); }
void Log::Error(const std::string& text) { Write(LogType::Error, text); }
void Log::Assert(const std::string& text) { Write(LogType::Assert, text); }
void Log::Exception(const std::string& text, const std::string& stackTrace) {
  Write(LogType::Exception, text, stackTrace);
}

void Log::Write(LogType type, const std::string& text, const std::string& stackTrace) {
  // Has to precede the counter access, where an unknown type would index outside counts.
  if (!IsKnown(type)) type = LogType::Error;
  LogState& state = State();
  const bool onFrameThread = IsFrameThread();
  state.counts[static_cast<std::size_t>(type)].fetch_add(1, std::memory_order_relaxed);
  Print(state, type, text, stackTrace, onFrameThread);
  if (onFrameThread) {
    // Print has released the console lock by now, so a handler may log or change the console
    // settings without deadlock.
    Dispatch(state, type, text, stackTrace);
    return;
  }
  MutexLock lock(state.queueMutex);
  state.queue.push_back(QueuedLine{type, text, stackTrace});
  // A push onto 10000 waiting lines makes 10001, so the oldest one goes and dropped rises by 1.
  if (state.queue.size() > MAX_QUEUED_LINES) {
    state.queue.pop_front();
    ++state.dropped;
  }
}

Log::HandlerList& Log::Hook() { return State().hook; }

void Log::SetFrameThread() { State().frameThread.store(std::this_thread::get_id()); }

bool Log::IsFrameThread() { return State().frameThread.load() == std::this_thread::get_id(); }

void Log::DeliverQueued() {
  if (!IsFrameThread()) throw std::logic_error("Log::DeliverQueued must be called on the frame thread");
  // Called from inside a handler: the lines stay queued for the next frame's call, which keeps
  // them in order.
  if (t_dispatching) return;
  LogState& state = State();
  // Counted after the check above, so a call from inside a handler does not advance the frame
  // number.
  state.frames.fetch_add(1);
  std::deque<QueuedLine> lines;
  std::uint64_t dropped = 0;
  {
    MutexLock lock(state.queueMutex);
    // Taking the whole queue at once lets handlers run without the lock. Lines that other threads
    // add meanwhile wait for the next call.
    lines.swap(state.queue);
    dropped = std::exchange(state.dropped, 0);
  }
  // The dropped lines were the oldest, so the warning comes first.
  if (dropped > 0) Warning(std::to_string(dropped) + " log lines from other threads were dropped");
  // These lines were printed and counted when written, so they go straight to Dispatch; Write
  // would do both again.
  for (const QueuedLine& line : lines) Dispatch(state, line.type, line.text, line.stackTrace);
}

std::uint64_t Log::Count(LogType type) {
  if (!IsKnown(type)) return 0;
  return State().counts[static_cast<std::size_t>(type)].load(std::memory_order_relaxed);
}

void Log::ResetCounts() {
  for (auto& count : State().counts) count.store(0, std::memory_order_relaxed);
}

void Log::SetJsonOutput(bool on) {
  LogState& state = State();
  MutexLock lock(state.consoleMutex);
  state.json = on;
}

bool Log::JsonOutput() {
  LogState& state = State();
  MutexLock lock(state.consoleMutex);
  return state.json;
}

// Only builds the text: nothing is printed, counted or handed to handlers. JsonOutput takes the
// console lock, so the caller must not hold it.
std::string Log::ConsoleLine(const std::string& text) {
  if (!JsonOutput()) return text + "\n";
  nlohmann::ordered_json line;
  line["terminal"] = text;
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string Log::ErrorLine(const std::string& text) {
  if (!JsonOutput()) return text + "\n";
  return JsonLine(LogType::Error, text, "", IsFrameThread(), State().frames.load());
}

void Log::SetBeforeConsoleLine(std::function<void()> call) {
  LogState& state = State();
  MutexLock lock(state.consoleMutex);
  state.beforeLine = std::move(call);
}

void Log::SetConsoleOutput(std::FILE* out) {
  LogState& state = State();
  MutexLock lock(state.consoleMutex);
  state.console = out;
}

std::string Log::LevelName(LogType type) {
  switch (type) {
    case LogType::Error: return "error";
    case LogType::Assert: return "assert";
    case LogType::Warning: return "warning";
    case LogType::Log: return "info";
    case LogType::Exception: return "exception";
  }
  return "unknown";
}
