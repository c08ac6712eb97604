#pragma once
// The engine log.
//
// Every line goes to the console sink at once, from whichever thread wrote it; a mutex keeps
// lines from different threads whole. Handlers on Hook() only ever run on the frame thread:
// a line written there reaches them immediately, a line written on any other thread waits in a
// queue until the frame thread calls DeliverQueued (the engine does so once per frame, right
// after advancing time), which hands the waiting lines over in the order they were written.
//
// The frame thread is the thread that last called SetFrameThread. Before any call it is the
// thread that initialised the log, which is the main thread: the log sets itself up during
// static initialisation.
//
// A handler that logs while it handles a line has that line printed but not handed to the
// handlers again, so a handler that reports its own work cannot recurse without end. A handler
// that throws a std::exception has the exception's text printed at exception level (also not
// handed on) and the remaining handlers still get the line.
//
// Hook() itself is not synchronised: add and remove handlers on the frame thread only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/core/Delegate.h"
#include "platform/core/LogType.h"

class Log {
 public:
  using Handler = Delegate<void(const std::string& text, const std::string& stackTrace, LogType type)>;
  using HandlerList = DelegateList<void(const std::string&, const std::string&, LogType)>;

  // At most this many lines from other threads wait for DeliverQueued. Past it the oldest are
  // dropped and counted; the next delivery starts with a warning line giving their number.
  static constexpr std::size_t MAX_QUEUED_LINES = 10000;

  Log() = delete;

  static void Info(const std::string& text);
  static void Warning(const std::string& text);
  static void Error(const std::string& text);
  // A failed assertion.
  static void Assert(const std::string& text);
  static void Exception(const std::string& text, const std::string& stackTrace = {});
  // A type outside the enumeration is written as an error, so such a line is never lost.
  static void Write(LogType type, const std::string& text, const std::string& stackTrace = {});

  // Handlers for frame-thread delivery; frame thread only.
  static HandlerList& Hook();

  static void SetFrameThread();
  static bool IsFrameThread();
  // Frame thread only (std::logic_error elsewhere): hands the lines written on other threads to
  // the hook. Each call also counts one frame; JSON lines written on the frame thread carry
  // that count as "frame".
  static void DeliverQueued();

  // Lines written since start or the last ResetCounts, by type, including lines that handlers
  // wrote and the reports of throwing handlers.
  static std::uint64_t Count(LogType type);
  static void ResetCounts();

  // Console form: "[level] text" followed by the stack trace's lines, or with JSON output one
  // object a line: {"level","type","text","stack","thread":"frame"|"other","frame"}, "frame"
  // only on frame-thread lines. Invalid UTF-8 in a text is replaced by U+FFFD.
  static void SetJsonOutput(bool on);
  static bool JsonOutput();
  // A console line of the front end's own ("state: 3 LoadConfiged") in the console's form: as it
  // is, or with JSON output {"terminal":"..."}; with its line break.
  static std::string ConsoleLine(const std::string& text);
  // A line of the program's own for standard error (a usage error, a start that failed): as it
  // is, or with JSON output the object an error-level log line would be; with its line break.
  static std::string ErrorLine(const std::string& text);
  // Called before each line goes to the console, from the thread that writes it and under the
  // console's lock (so it must not log): a front end that keeps a line open on the terminal (a
  // progress bar) ends it there. Empty = nothing.
  static void SetBeforeConsoleLine(std::function<void()> call);
  // The stream must outlive its use here; nullptr silences the console. Default stderr.
  static void SetConsoleOutput(std::FILE* out);

  // "error", "assert", "warning", "info", "exception".
  static std::string LevelName(LogType type);
};
