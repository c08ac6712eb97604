/*
 * Compares what a log write does in three places: the text printed to the console, the calls made
 * to hook handlers, and the counts kept by type. Printing and counting happen at the write on
 * whichever thread makes it, while handlers run at once only on the frame thread; lines from other
 * threads wait for DeliverQueued there. The log is reached through static calls and keeps its
 * state between tests, so the fixture resets it around each one and points the console at a
 * temporary file. Tests join their writer threads before they read results, so the recorded
 * vectors need no lock.
 */
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// One handler call as Recorder saw it. The thread is the one the handler ran on, not the one that
// wrote the line, which is how the tests tell immediate delivery from queued delivery.
struct Received {
  std::string text;
  std::string stackTrace;
  LogType type;
  std::thread::id thread;
};

// A real temporary file as the console, read back after the writers are done.
class ConsoleFile {
 public:
  // A null file must not get past the constructor: the other members hand file_ straight to stdio,
  // and the log takes a null console as silence. Throwing here also means the destructor never
  // runs on it.
  ConsoleFile() : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::runtime_error("tmpfile failed");
  }
  // A tmpfile is deleted by the system when it is closed, so nothing else has to be cleaned up.
  ~ConsoleFile() { std::fclose(file_); }
  // A copy would close the same FILE a second time.
  ConsoleFile(const ConsoleFile&) = delete;
  ConsoleFile& operator=(const ConsoleFile&) = delete;

  std::FILE* get() const { return file_; }
  std::string Text() const {
    // The log writes through this same FILE, and stdio requires a flush or a reposition between
    // writing to a stream and reading from it.
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    // With an element size of 1, fread returns a byte count, so a short last block is appended at
    // its exact length: 5000 bytes arrive as 4096 and then 904.
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, got);
    // Goes back to the end so that the next log line is appended. Tests call Text between writes,
    // and stdio wants a reposition before writing after a read.
    std::fseek(file_, 0, SEEK_END);
    return text;
  }
  // Splits on newlines and leaves them out; the final newline adds no empty entry. A stack trace
  // printed over two lines counts as two entries here, although a handler gets it in one call.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(Text());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::FILE* file_;
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before DeliverQueued, which throws on any thread but the frame thread.
    Log::SetFrameThread();
    Log::Hook().Clear();
    Log::SetConsoleOutput(nullptr);
    Log::DeliverQueued();  // nothing left over from earlier tests
    Log::SetJsonOutput(false);
    Log::SetConsoleOutput(console_.get());
    // Comes last so that nothing counted by the steps above is carried into the test.
    Log::ResetCounts();
  }
  // Runs after the test body, whose locals the handlers captured by reference, and before console_
  // is destroyed. Without the switch to stderr the log would keep a pointer to a closed file.
  void TearDown() override {
    Log::Hook().Clear();
    Log::SetJsonOutput(false);
    Log::SetConsoleOutput(stderr);
  }

  // The handler holds a reference, so the vector must outlive its place in the hook. The push is
  // unlocked and relies on handlers running on a single thread at a time.
  Log::Handler Recorder(std::vector<Received>& into) {
    return Log::Handler([&into](const std::string& text, const std::string& stack, LogType type) {
      into.push_back({text, stack, type, std::this_thread::get_id()});
    });
  }

  ConsoleFile console_;
};

TEST_F(LogTest, EachWriterReachesTheHookAndTheConsoleWithItsType) {
  struct Case {
    std::function<void()> write;
    LogType type;
    // Pins the numeric value of each type, because the JSON output writes that number.
    int number;
    std::string level;
    std::string text;
    std::string stack;
    std::string printed;
  };
  // A stack trace is printed below the text and gets a closing newline only if it lacks one: "at
  // h()\n" is printed as it stands, "trace" gains a newline.
  const std::vector<Case> cases = {
      {[] { Log::Error("e1"); }, LogType::Error, 0, "error", "e1", "", "[error] e1\n"},
      {[] { Log::Assert("a1"); }, LogType::Assert, 1, "assert", "a1", "", "[assert] a1\n"},
      {[] { Log::Warning("w1"); }, LogType::Warning, 2, "warning", "w1", "", "[warning] w1\n"},
      {[] { Log::Info("i1"); }, LogType::Log, 3, "info", "i1", "", "[info] i1\n"},
      {[] { Log::Exception("x1", "at f()\nat g()"); }, LogType::Exception, 4, "exception", "x1", "at f()\nat g()",
       "[exception] x1\nat f()\nat g()\n"},
      {[] { Log::Exception("x2", "at h()\n"); }, LogType::Exception, 4, "exception", "x2", "at h()\n",
       "[exception] x2\nat h()\n"},
      {[] { Log::Write(LogType::Warning, "w2", "trace"); }, LogType::Warning, 2, "warning", "w2", "trace",
       "[warning] w2\ntrace\n"},
  };
  std::vector<Received> received;
  Log::Hook().Add(Recorder(received));
  // Text returns the whole file, so the expected output grows with each case; after the second one
  // it is "[error] e1\n[assert] a1\n".
  std::string printed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    received.clear();
    c.write();
    printed += c.printed;
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, c.text);
    EXPECT_EQ(received[0].stackTrace, c.stack);
    EXPECT_EQ(received[0].type, c.type);
    EXPECT_EQ(static_cast<int>(received[0].type), c.number);
    EXPECT_EQ(Log::LevelName(c.type), c.level);
    EXPECT_EQ(console_.Text(), printed);
  }
}

TEST_F(LogTest, UnknownTypeIsWrittenAsAnError) {
  std::vector<Received> received;
  Log::Hook().Add(Recorder(received));
  // 42 lies outside the enum. The line is turned into an Error for the handler, the console and
  // the count alike, while asking for the count of 42 itself gives 0.
  Log::Write(static_cast<LogType>(42), "odd");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].type, LogType::Error);
  EXPECT_EQ(Log::Count(LogType::Error), 1u);
  EXPECT_EQ(Log::Count(static_cast<LogType>(42)), 0u);
  EXPECT_EQ(console_.Text(), "[error] odd\n");
}

TEST_F(LogTest, OtherThreadLinesWaitForDeliveryAndArriveInOrderOnTheFrameThread) {
  std::vector<Received> received;
  Log::Hook().Add(Recorder(received));
  std::thread writer([] {
    for (int i = 0; i < 100; ++i) Log::Info("line " + std::to_string(i));
    Log::Exception("boom", "at worker()");
  });
  writer.join();

  EXPECT_TRUE(received.empty());
  // The console does not wait for the frame.
  const std::vector<std::string> lines = console_.Lines();
  // 100 info lines, the exception text and its stack line make 102 printed lines. The hook gets
  // 101 calls, since text and stack travel together.
  ASSERT_EQ(lines.size(), 102u);
  EXPECT_EQ(lines[0], "[info] line 0");
  EXPECT_EQ(lines[100], "[exception] boom");

  Log::DeliverQueued();
  ASSERT_EQ(received.size(), 101u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(received[i].text, "line " + std::to_string(i));
    EXPECT_EQ(received[i].type, LogType::Log);
    EXPECT_EQ(received[i].thread, std::this_thread::get_id());
  }
  EXPECT_EQ(received[100].text, "boom");
  EXPECT_EQ(received[100].stackTrace, "at worker()");
  EXPECT_EQ(received[100].type, LogType::Exception);

  // The first delivery emptied the queue, so a second one hands over nothing again.
  Log::DeliverQueued();
  EXPECT_EQ(received.size(), 101u);
}

TEST_F(LogTest, LinesFromManyThreadsStayWholeAndKeepEachThreadsOrder) {
  constexpr int THREADS = 4;
  // All 4 * 500 = 2000 lines are queued before the one delivery, so they must fit in
  // MAX_QUEUED_LINES; otherwise the oldest would be dropped and the counts below would not match.
  constexpr int LINES = 500;
  std::vector<Received> received;
  Log::Hook().Add(Recorder(received));
  std::vector<std::thread> writers;
  for (int t = 0; t < THREADS; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < LINES; ++i) Log::Info("t" + std::to_string(t) + " n" + std::to_string(i));
    });
  }
  for (std::thread& writer : writers) writer.join();
  Log::DeliverQueued();

  // Must match the full line, so output from two threads mixed within one line fails. The thread
  // number is a single digit, which limits THREADS to 10.
  const std::regex whole(R"(\[info\] t(\d) n(\d+))");
  // Holds the number expected next from each thread. Threads may interleave freely, but "[info] t2
  // n7" passes only if entry 2 is 7, and then raises it to 8.
  std::vector<int> printedNext(THREADS, 0);
  const std::vector<std::string> lines = console_.Lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(THREADS * LINES));
  for (const std::string& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
    EXPECT_EQ(std::stoi(match[2]), printedNext[std::stoi(match[1])]++);
  }

  std::vector<int> deliveredNext(THREADS, 0);
  ASSERT_EQ(received.size(), static_cast<std::size_t>(THREADS * LINES));
  for (const Received& r : received) {
    // Handlers get the bare text, so the prefix is put back to reuse the same pattern.
    const std::string line = "[info] " + r.text;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, whole)) << r.text;
    EXPECT_EQ(std::stoi(match[2]), deliveredNext[std::stoi(match[1])]++);
  }
}

TEST_F(LogTest, SetFrameThreadMovesImmediateDelivery) {
  std::vector<Received> received;
  Log::Hook().Add(Recorder(received));
  std::thread::id workerId;
  // Delivery is immediate here because the worker makes itself the frame thread before it logs;
  // the line is received without any DeliverQueued.
  std::thread worker([&workerId] {
    workerId = std::this_thread::get_id();
    Log::SetFrameThread();
    Log::Info("on the new frame thread");
  });
  worker.join();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].thread, workerId);

  // This thread is no longer the frame thread: its lines wait and it may not deliver them.
  EXPECT_FALSE(Log::IsFrameThread());
  Log::Info("from the old frame thread");
  EXPECT_EQ(received.size(), 1u);
  // The refused call leaves the queue as it was: the line still arrives below once this thread is
  // the frame thread again.
  EXPECT_THROW(Log::DeliverQueued(), std::logic_error);

  Log::SetFrameThread();
  Log::DeliverQueued();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].text, "from the old frame thread");
  EXPECT_EQ(received[1].thread, std::this_thread::get_id());
}

TEST_F(LogTest, HandlerThatLogsHasItsLinePrintedButNotHandedBack) {
  std::vector<std::string> seen;
  Log::Hook().Add(Log::Handler([&seen](const std::string& text, const std::string&, LogType) {
    seen.push_back(text);
    // If this line went back to the hook, the handler would call itself without end. It is printed
    // and counted all the same, both in immediate and in queued delivery.
    Log::Warning("handler saw " + text);
  }));
  Log::Info("direct");
  std::thread writer([] { Log::Info("queued"); });
  writer.join();
  Log::DeliverQueued();

  EXPECT_EQ(seen, (std::vector<std::string>{"direct", "queued"}));
  // The order is fixed although a second thread writes: the writer is joined before delivery, so
  // "queued" is printed before the handler's reply to it.
  EXPECT_EQ(console_.Text(), "[info] direct\n[warning] handler saw direct\n[info] queued\n[warning] handler saw queued\n");
  EXPECT_EQ(Log::Count(LogType::Warning), 2u);
}

TEST_F(LogTest, ThrowingHandlerIsReportedAndTheOthersStillGetTheLine) {
  std::vector<Received> first;
  std::vector<Received> last;
  Log::Hook().Add(Recorder(first));
  Log::Hook().Add(Log::Handler([](const std::string&, const std::string&, LogType) {
    throw std::runtime_error("handler broke");
  }));
  Log::Hook().Add(Recorder(last));

  Log::Error("one");
  std::thread writer([] { Log::Info("two"); });
  writer.join();
  Log::DeliverQueued();

  for (const auto* got : {&first, &last}) {
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0].text, "one");
    EXPECT_EQ((*got)[1].text, "two");
  }
  // One report for each failed call, so two lines give two. The reports are not passed to
  // handlers, which is why both recorders hold just two entries.
  EXPECT_EQ(Log::Count(LogType::Exception), 2u);
  EXPECT_EQ(console_.Text(),
            "[error] one\n[exception] a log handler failed: handler broke\n"
            "[info] two\n[exception] a log handler failed: handler broke\n");
  // A handler that throws stays registered.
  EXPECT_EQ(Log::Hook().Count(), 3u);
}

TEST_F(LogTest, JsonLinesAreValidJsonForAnyText) {
  Log::SetJsonOutput(true);
  struct Case {
    LogType type;
    std::string text;
    std::string stack;
    std::string parsedText;  // what a reader gets back
  };
  // Each invalid UTF-8 byte comes back as U+FFFD, so \xff\xfe gives two of them. The text with a
  // zero byte needs its length spelled out, 4 + 1 + 7 = 12, or the string would end at that byte.
  const std::vector<Case> cases = {
      {LogType::Log, "plain", "", "plain"},
      {LogType::Warning, "中文日志：加载完成", "", "中文日志：加载完成"},
      {LogType::Exception, "say \"hi\" \\ tab\tand\nnew line", "at a()\nat b()", "say \"hi\" \\ tab\tand\nnew line"},
      {LogType::Error, "bad \xff\xfe end", "\xc3", "bad \xEF\xBF\xBD\xEF\xBF\xBD end"},
      {LogType::Assert, std::string("nul \0 inside", 12), "", std::string("nul \0 inside", 12)},
  };
  for (const Case& c : cases) Log::Write(c.type, c.text, c.stack);
  // Read before DeliverQueued, which moves the frame number on by one; the next line written on
  // this thread must carry frameBefore + 1.
  const std::uint64_t frameBefore = nlohmann::json::parse(console_.Lines().at(0)).at("frame").get<std::uint64_t>();
  Log::DeliverQueued();
  Log::Info("next frame");
  std::thread writer([] { Log::Info("from a worker"); });
  writer.join();

  const std::vector<std::string> lines = console_.Lines();
  // Newlines inside a text are escaped, so each write gives one line even for the case with a
  // two-line stack.
  ASSERT_EQ(lines.size(), cases.size() + 2);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    nlohmann::json line;
    ASSERT_NO_THROW(line = nlohmann::json::parse(lines[i]));
    EXPECT_EQ(line.at("level"), Log::LevelName(cases[i].type));
    EXPECT_EQ(line.at("type"), static_cast<int>(cases[i].type));
    EXPECT_EQ(line.at("text").get<std::string>(), cases[i].parsedText);
    EXPECT_EQ(line.at("thread"), "frame");
    EXPECT_EQ(line.at("frame"), frameBefore);
  }
  EXPECT_EQ(nlohmann::json::parse(lines[2]).at("stack"), "at a()\nat b()");
  EXPECT_EQ(nlohmann::json::parse(lines[3]).at("stack"), "\xEF\xBF\xBD");
  // Chinese text is written as UTF-8, not escaped.
  EXPECT_NE(lines[1].find("中文日志"), std::string::npos);

  EXPECT_EQ(nlohmann::json::parse(lines[cases.size()]).at("frame").get<std::uint64_t>(), frameBefore + 1);
  const nlohmann::json other = nlohmann::json::parse(lines[cases.size() + 1]);
  EXPECT_EQ(other.at("text"), "from a worker");
  EXPECT_EQ(other.at("thread"), "other");
  // Lines from other threads carry no frame number at all, rather than a zero or an old one.
  EXPECT_FALSE(other.contains("frame"));
}

TEST_F(LogTest, CountersCountEveryWrittenLineByType) {
  Log::Error("e");
  Log::Error("e");
  Log::Assert("a");
  Log::Warning("w");
  std::thread writer([] {
    Log::Warning("w");
    Log::Info("i");
  });
  writer.join();
  // Counted when written, not when delivered.
  const std::vector<std::pair<LogType, std::uint64_t>> expected = {
      {LogType::Error, 2}, {LogType::Assert, 1}, {LogType::Warning, 2}, {LogType::Log, 1}, {LogType::Exception, 0}};
  for (const auto& [type, count] : expected) EXPECT_EQ(Log::Count(type), count) << Log::LevelName(type);

  Log::ResetCounts();
  for (const auto& [type, count] : expected) EXPECT_EQ(Log::Count(type), 0u) << Log::LevelName(type);
  Log::Exception("x");
  EXPECT_EQ(Log::Count(LogType::Exception), 1u);
}

TEST_F(LogTest, QueueKeepsTheNewestLinesAndReportsTheDropped) {
  // Silences printing only; the queue and the counts work on.
  Log::SetConsoleOutput(nullptr);
  std::vector<Received> received;
  Log::Hook().Add(Recorder(received));
  constexpr std::size_t EXTRA = 5;
  std::thread writer([] {
    for (std::size_t i = 0; i < Log::MAX_QUEUED_LINES + EXTRA; ++i) Log::Info("n" + std::to_string(i));
  });
  writer.join();
  Log::DeliverQueued();

  // The kept lines plus one warning, which is delivered ahead of them. With EXTRA at 5, n0 to n4
  // are gone and n5 is the first line left.
  ASSERT_EQ(received.size(), Log::MAX_QUEUED_LINES + 1);
  EXPECT_EQ(received[0].text, "5 log lines from other threads were dropped");
  EXPECT_EQ(received[0].type, LogType::Warning);
  EXPECT_EQ(received[1].text, "n" + std::to_string(EXTRA));
  EXPECT_EQ(received.back().text, "n" + std::to_string(Log::MAX_QUEUED_LINES + EXTRA - 1));
  // Dropped lines count too, as counting happens at the write.
  EXPECT_EQ(Log::Count(LogType::Log), Log::MAX_QUEUED_LINES + EXTRA);
  EXPECT_EQ(console_.Text(), "");  // silenced

  std::thread again([] { Log::Info("after"); });
  again.join();
  Log::DeliverQueued();
  // Just one more call than before: the dropped count starts over once reported, so no second
  // warning comes.
  ASSERT_EQ(received.size(), Log::MAX_QUEUED_LINES + 2);
  EXPECT_EQ(received.back().text, "after");
}

}  // namespace
