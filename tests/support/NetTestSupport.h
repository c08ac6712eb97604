#pragma once
// Shared pieces of the network suites: a real Asio game server on 127.0.0.1, an entrance whose
// hooks record what the connection hands to script code, a log recorder, and bounded waits.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>

#include <array>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <condition_variable>
#include <optional>

#include "net/CNetwork.h"
#include "platform/net/NameLookup.h"
#include "net/NetMessage.h"
#include "net/UserheartV2.h"
#include "platform/proto/IMessage.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "script/ILEntrance.h"
#include "tests/support/EngineTestSupport.h"

namespace nettest {

// Every wait is bounded by this, so a fault fails the test instead of hanging it; nothing is
// asserted about how long anything takes.
constexpr auto PATIENCE = std::chrono::seconds(20);

// Polls `condition` until it holds or the patience runs out.
template <class F>
bool WaitFor(F condition) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<std::uint8_t> Frame(std::int32_t id, const std::vector<std::uint8_t>& body, std::uint32_t length = 0);
std::vector<std::uint8_t> Bytes(const std::string& text);
std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts);

// A frame as the test server cut it out of what the client sent (its own reading, apart from the
// shell's decoder).
struct SeenFrame {
  std::uint32_t length = 0;
  std::int32_t id = 0;
  std::int16_t seq = 0;
  std::vector<std::uint8_t> body;
};
std::vector<SeenFrame> SplitFrames(const std::vector<std::uint8_t>& bytes);
// The frames of one message id, in the order they came: the connection's own heartbeats may come
// before, between or after the frames a test sends.
std::vector<SeenFrame> OnlyFrames(const std::vector<SeenFrame>& all, std::int32_t id);

// One accepted connection of the test server. Reads everything the client sends; writes happen
// on the server's thread, in order.
class TestPeer : public std::enable_shared_from_this<TestPeer> {
 public:
  TestPeer(asio::ip::tcp::socket socket, asio::io_context& context);
  void Start();
  std::vector<std::uint8_t> Received();
  std::vector<SeenFrame> Frames() { return SplitFrames(Received()); }
  bool ClientClosed();
  // Writes and waits until the bytes are handed to the socket; false when that failed.
  bool Send(std::vector<std::uint8_t> bytes);
  // Each byte in a write of its own.
  bool SendByteByByte(const std::vector<std::uint8_t>& bytes);
  void Close();
  // Stops reading once the read now pending completes, so the client's sends back up.
  void PauseReading();
  // Reads again (after PauseReading), taking what the client's sends left in the socket.
  void ResumeReading();
  // Answer every ReqHeart with a ResHeart (nowTime given, clientTime echoed).
  void AnswerHeartbeats(std::int64_t nowTime);

 private:
  void Read();
  asio::ip::tcp::socket socket_;
  asio::io_context& context_;
  std::mutex mutex_;
  std::vector<std::uint8_t> received_;  // mutex_
  std::size_t answered_ = 0;            // server thread: bytes already scanned for heartbeats
  bool closed_ = false;                 // mutex_
  bool paused_ = false;                 // mutex_
  bool stopped_ = false;                // mutex_: paused and no read outstanding
  std::int64_t answerNow_ = 0;          // server thread
  bool answering_ = false;              // server thread
  std::array<std::uint8_t, 65536> chunk_{};
};

class GameTestServer {
 public:
  GameTestServer();
  ~GameTestServer();
  int Port() const { return port_; }
  // The index-th accepted connection (from 0), waiting for it; null when none came in time.
  std::shared_ptr<TestPeer> Peer(std::size_t index);
  std::size_t PeerCount();

 private:
  void Accept();
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::ip::tcp::acceptor acceptor_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::shared_ptr<TestPeer>> peers_;  // mutex_
  std::thread thread_;
};

// A hook that hands each call to a function.
class FunctionHook : public IStaticMethod {
 public:
  explicit FunctionHook(std::function<void(const Value&)> call) : call_(std::move(call)) {}
  void Run() override { call_(Value()); }
  void Run(const Value& a) override { call_(a); }
  void Run(const Value& a, const Value&) override { call_(a); }

 private:
  std::function<void(const Value&)> call_;
};

// An entrance whose ProcessNetMessage and ProcessServerTime record what they are given, and may
// run extra code inside the dispatch (as script code would).
class RecordingEntrance : public ILEntrance {
  SHELL_OBJECT_TYPE(RecordingEntrance)

 public:
  std::vector<NetMessage> messages;
  std::vector<UserheartV2::ResHeart> serverTimes;
  std::function<void(const NetMessage&)> onMessage;

  std::vector<std::int32_t> Ids() const {
    std::vector<std::int32_t> ids;
    for (const auto& m : messages) ids.push_back(m.messageID);
    return ids;
  }

 protected:
  void Created() override;
};

// Lines handed to the log hook (on the frame thread; other threads' lines arrive with the next
// frame).
class LogLines {
 public:
  LogLines();
  ~LogLines();
  std::vector<std::string> lines;
  bool Has(const std::string& text) const;
  bool HasPrefix(const std::string& prefix) const;
  std::size_t Count(const std::string& text) const;

 private:
  Log::Handler handler_;
};

// Sets one setting (of any layer) for a test and puts its default back afterwards.
class ScopedSetting {
 public:
  ScopedSetting(std::string name, const std::string& value);
  ~ScopedSetting();
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  std::string name_;
};

// The connection serial a status message carries in its body; none for a nil or other body.
std::optional<std::int64_t> StatusSerial(const NetMessage& message);

// A listener on 127.0.0.1 whose accept queue is full: the kernel drops the SYNs of any further
// connect, so that connect stays unanswered (a black hole) for as long as the test needs.
class StuckListener {
 public:
  StuckListener();
  ~StuckListener();
  StuckListener(const StuckListener&) = delete;
  StuckListener& operator=(const StuckListener&) = delete;
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  int fillers_[4] = {-1, -1, -1, -1};
};

// While it lives, every name lookup goes to it and waits until Release, then answers with
// `answer` (or fails with host_not_found when it is empty): a resolver that never answers until
// the test lets it. Literal addresses never reach it.
class HeldLookup {
 public:
  explicit HeldLookup(NameLookup::Endpoints answer = {});
  ~HeldLookup();  // releases what still waits and puts the previous lookup function back
  HeldLookup(const HeldLookup&) = delete;
  HeldLookup& operator=(const HeldLookup&) = delete;
  // Waits (bounded) until `count` lookups have started; false when they did not.
  bool WaitForStarted(std::size_t count);
  std::size_t Started();
  std::vector<std::string> Hosts();
  void Release();

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;                 // mutex
    std::vector<std::string> hosts;        // mutex: one per lookup started
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  NameLookup::Function previous_;
};

// An engine on the manual clock with an entrance and a CNetwork on one object. The clock starts
// one second in, so heartbeat times are not 0.
struct NetFixture : ::testing::Test {
  TestEngine test;
  RecordingEntrance* entrance = nullptr;
  CNetwork* network = nullptr;
  std::unique_ptr<LogLines> log;

  void SetUp() override;
  void TearDown() override;
  // One frame without moving the clock.
  void Tick() { test.Step(0); }
  // Runs frames (clock still) until the condition holds; false when it never did.
  template <class F>
  bool PumpUntil(F condition) {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
      Tick();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  bool PumpUntilMessages(std::size_t count) {
    return PumpUntil([&] { return entrance->messages.size() >= count; });
  }
  // Connects and waits for the 257.
  bool ConnectAndWait(int port);
  static std::size_t DecodeQueueSize();
};

}  // namespace nettest
