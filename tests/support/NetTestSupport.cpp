/*
 * Gives network tests a real loopback server, tools to build and cut frames, and objects that hold
 * a condition while they live, such as a lookup that does not finish. GameTestServer runs one io
 * thread and wraps each accepted socket in a TestPeer. Test threads reach a peer's socket by
 * posting to that io thread and waiting up to PATIENCE, and received bytes and pause flags are
 * shared under the peer's mutex. On the client side NetFixture puts a RecordingEntrance and a
 * CNetwork on one object, and the entrance's hooks collect what the client delivers.
 */
#include "tests/support/NetTestSupport.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/error.hpp>

#include "net/NetSettings.h"
#include "tests/support/ShellSettings.h"

#include <asio/connect.hpp>
#include <asio/read.hpp>

namespace nettest {

std::vector<std::uint8_t> Frame(std::int32_t id, const std::vector<std::uint8_t>& body, std::uint32_t length) {
  // Zero means the true length, header included: a body of 5 bytes gives 15. Other values are
  // written as they are, so a test can send a header that disagrees with its body.
  if (length == 0) length = static_cast<std::uint32_t>(body.size() + 10);
  const auto uid = static_cast<std::uint32_t>(id);
  std::vector<std::uint8_t> out;
  out.reserve(body.size() + 10);
  // High byte first: 15 goes out as 0, 0, 0, 15.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(length >> shift));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(uid >> shift));
  out.push_back(0x12);  // a sequence the client must read past
  out.push_back(0x34);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<SeenFrame> SplitFrames(const std::vector<std::uint8_t>& bytes) {
  std::vector<SeenFrame> frames;
  std::size_t at = 0;
  while (bytes.size() - at >= 10) {
    SeenFrame f;
    f.length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    // A length under 10 cannot cover its own header, and 0 would never move at forward. A frame
    // whose tail has not arrived is left out as well. Since accepted frames fit, at never passes
    // the end and the subtraction cannot wrap.
    if (f.length < 10 || bytes.size() - at < f.length) break;
    f.id = static_cast<std::int32_t>((std::uint32_t{bytes[at + 4]} << 24) | (std::uint32_t{bytes[at + 5]} << 16) |
                                     (std::uint32_t{bytes[at + 6]} << 8) | bytes[at + 7]);
    // The two bytes 0x12 0x34 become 0x1234, which is 4660.
    f.seq = static_cast<std::int16_t>((bytes[at + 8] << 8) | bytes[at + 9]);
    f.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 10),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + f.length));
    frames.push_back(std::move(f));
    // Read from the stored frame, because f has been moved from.
    at += frames.back().length;
  }
  return frames;
}

std::vector<SeenFrame> OnlyFrames(const std::vector<SeenFrame>& all, std::int32_t id) {
  std::vector<SeenFrame> out;
  for (const auto& f : all) {
    if (f.id == id) out.push_back(f);
  }
  return out;
}

TestPeer::TestPeer(asio::ip::tcp::socket socket, asio::io_context& context)
    : socket_(std::move(socket)), context_(context) {
  std::error_code ignored;
  // Small writes go out at once instead of being gathered, which SendByteByByte relies on to split
  // frames.
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
}

// Apart from the constructor because Read calls shared_from_this, which needs a shared_ptr that
// already owns the peer.
void TestPeer::Start() { Read(); }

// One read is pending at a time and its handler starts the next. The captured self keeps the peer
// alive until the handler has run.
void TestPeer::Read() {
  auto self = shared_from_this();
  socket_.async_read_some(asio::buffer(chunk_), [self](const std::error_code& error, std::size_t n) {
    if (error) {
      std::lock_guard<std::mutex> lock(self->mutex_);
      // Any read error ends the loop, including the one that the peer's own Close causes.
      self->closed_ = true;
      return;
    }
    std::vector<std::uint8_t> all;
    bool paused = false;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      paused = self->paused_;
      // Set in the same locked step as the bytes are stored, so ResumeReading can tell a stopped
      // loop from a read still pending.
      self->stopped_ = paused;
      self->received_.insert(self->received_.end(), self->chunk_.begin(), self->chunk_.begin() + static_cast<std::ptrdiff_t>(n));
      if (self->answering_) all = self->received_;
    }
    if (self->answering_) {
      // Answer the heartbeats among the frames not looked at yet.
      std::size_t at = 0;
      // All bytes are split again after each read, and answered_ holds the offset where the last
      // handled frame ended. With two frames of 15 bytes and answered_ at 15, the first ends at 15
      // and is skipped, the second ends at 30 and is handled. A partial frame is not listed yet,
      // so a later read picks it up.
      for (const SeenFrame& f : SplitFrames(all)) {
        at += f.length;
        if (at <= self->answered_) continue;
        self->answered_ = at;
        if (f.id != NetMessageId::ReqHeart) continue;
        UserheartV2::ResHeart reply;
        reply.SetNowTime(self->answerNow_);
        reply.SetClientTime(UserheartV2::ReqHeart::Parser().ParseFrom(f.body).ClientTime());
        auto frame = std::make_shared<std::vector<std::uint8_t>>(Frame(NetMessageId::ResHeart, reply.ToByteArray()));
        // The handler captures frame only to keep the buffer alive until the write ends.
        asio::async_write(self->socket_, asio::buffer(*frame), [frame](const std::error_code&, std::size_t) {});
      }
    }
    // Uses the value seen under the lock, the one stopped_ was set from. Reading paused_ again
    // could leave the loop stopped with stopped_ false, and ResumeReading would not restart it.
    if (!paused) self->Read();
  });
}

// Takes effect when the pending read completes, so one more chunk may still be received.
void TestPeer::PauseReading() {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = true;
}

void TestPeer::ResumeReading() {
  // Shared with the handler, which may run after the wait below has given up and still needs the
  // promise.
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  auto self = shared_from_this();
  asio::post(context_, [self, done] {
    bool stopped = false;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      stopped = self->stopped_;
      self->paused_ = false;
      self->stopped_ = false;
    }
    // A read still pending goes on by itself when it completes.
    if (stopped) self->Read();
    done->set_value();
  });
  future.wait_for(PATIENCE);
}

std::vector<std::uint8_t> TestPeer::Received() {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

bool TestPeer::ClientClosed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

// True means the whole buffer was written to the socket, not that the client has read it. False
// means a write error or no result within PATIENCE; the check for ready comes first so that get
// cannot block.
bool TestPeer::Send(std::vector<std::uint8_t> bytes) {
  auto done = std::make_shared<std::promise<bool>>();
  auto future = done->get_future();
  auto self = shared_from_this();
  auto data = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  asio::post(context_, [self, data, done] {
    asio::async_write(self->socket_, asio::buffer(*data),
                      [data, done](const std::error_code& error, std::size_t) { done->set_value(!error); });
  });
  return future.wait_for(PATIENCE) == std::future_status::ready && future.get();
}

bool TestPeer::SendByteByByte(const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes) {
    // Send waits for its write, so the bytes leave in order and one at a time.
    if (!Send({b})) return false;
  }
  return true;
}

void TestPeer::Close() {
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  auto self = shared_from_this();
  asio::post(context_, [self, done] {
    std::error_code ignored;
    self->socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    self->socket_.close(ignored);
    done->set_value();
  });
  future.wait_for(PATIENCE);
}

void TestPeer::AnswerHeartbeats(std::int64_t nowTime) {
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  auto self = shared_from_this();
  asio::post(context_, [self, done, nowTime] {
    // Both fields are set on the io thread, where the read handler uses them, so they need no
    // lock.
    self->answerNow_ = nowTime;
    self->answering_ = true;
    done->set_value();
  });
  future.wait_for(PATIENCE);
}

// Port 0 lets the system choose, and the real port is read back after the bind. The first accept
// is queued before the thread starts, and the work guard keeps run from returning when nothing is
// pending.
GameTestServer::GameTestServer() : work_(asio::make_work_guard(context_)), acceptor_(context_) {
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  acceptor_.open(endpoint.protocol());
  acceptor_.bind(endpoint);
  acceptor_.listen();
  port_ = acceptor_.local_endpoint().port();
  Accept();
  thread_ = std::thread([this] { context_.run(); });
}

GameTestServer::~GameTestServer() {
  asio::post(context_, [this] {
    std::error_code ignored;
    acceptor_.close(ignored);
  });
  work_.reset();
  context_.stop();
  // The thread uses the members, so it has to end before they are destroyed.
  thread_.join();
}

// Queues itself again after each connection and stops on the first error, such as a closed
// acceptor. Peers are never taken out of the list, so an index keeps meaning the same connection
// after it has closed.
void GameTestServer::Accept() {
  acceptor_.async_accept([this](const std::error_code& error, asio::ip::tcp::socket socket) {
    if (error) return;
    auto peer = std::make_shared<TestPeer>(std::move(socket), context_);
    peer->Start();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      peers_.push_back(peer);
    }
    Accept();
  });
}

// Waits for the connection to arrive, counting from 0 in order of acceptance; null when it does
// not come in time.
std::shared_ptr<TestPeer> GameTestServer::Peer(std::size_t index) {
  std::shared_ptr<TestPeer> found;
  WaitFor([&] {
    std::lock_guard<std::mutex> lock(mutex_);
    if (peers_.size() > index) found = peers_[index];
    return found != nullptr;
  });
  return found;
}

std::size_t GameTestServer::PeerCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return peers_.size();
}

void RecordingEntrance::Created() {
  ILEntrance::Created();
  SetProcessNetMessage(std::make_unique<FunctionHook>([this](const Value& v) {
    const NetMessage* m = v.RecordAs<NetMessage>();
    // ASSERT_NE returns from the lambda only: a wrong value fails the test, but the frame goes on.
    ASSERT_NE(m, nullptr) << "ProcessNetMessage got something other than a NetMessage";
    // Stored before the callback, so onMessage already finds the message in the list.
    messages.push_back(*m);
    if (onMessage) onMessage(*m);
  }));
  SetProcessServerTime(std::make_unique<FunctionHook>([this](const Value& v) {
    const UserheartV2::ResHeart* r = v.RecordAs<UserheartV2::ResHeart>();
    ASSERT_NE(r, nullptr) << "ProcessServerTime got something other than a ResHeart";
    serverTimes.push_back(*r);
  }));
}

LogLines::LogLines()
    : handler_([this](const std::string& text, const std::string&, LogType) { lines.push_back(text); }) {
  Log::Hook().Add(handler_);
}
// The handler captures this, so it must be off the hook before lines is destroyed.
LogLines::~LogLines() { Log::Hook().Remove(handler_); }

bool LogLines::Has(const std::string& text) const { return Count(text) > 0; }
bool LogLines::HasPrefix(const std::string& prefix) const {
  for (const auto& l : lines) {
    // Searching backwards from position 0 can match only there, which makes this a starts-with
    // test.
    if (l.rfind(prefix, 0) == 0) return true;
  }
  return false;
}
std::size_t LogLines::Count(const std::string& text) const {
  std::size_t n = 0;
  // Whole lines are compared: "lost" does not count "connection lost".
  for (const auto& l : lines) n += l == text ? 1 : 0;
  return n;
}

void NetFixture::SetUp() {
  // The queues are the process's; a test starts from empty ones.
  CNetwork::ClearQueues();
  log = std::make_unique<LogLines>();
  test.Step(1.0);
  auto* object = SceneObject::Create("Network");
  entrance = object->AddComponent<RecordingEntrance>();
  network = object->AddComponent<CNetwork>();
  Tick();
}

void NetFixture::TearDown() {
  // The engine goes first, so lines logged while it shuts down still reach log.
  test.engine.reset();
  log.reset();
}

bool NetFixture::ConnectAndWait(int port) {
  // Only messages from this call count. With 3 already recorded the search starts at index 3, so
  // the Connected of an earlier connection is not taken for this one.
  const std::size_t before = entrance->messages.size();
  network->Connect("127.0.0.1", port);
  return PumpUntil([&] {
    for (std::size_t i = before; i < entrance->messages.size(); ++i) {
      if (entrance->messages[i].messageID == NetMessageId::Connected) return true;
    }
    return false;
  });
}

ScopedSetting::ScopedSetting(std::string name, const std::string& value) : name_(std::move(name)) {
  test_support::ShellSettings().Set(name_, value);
}

// Puts back the declared default, not the value that was set before the constructor ran.
ScopedSetting::~ScopedSetting() {
  // Any layer's setting: every list is declared into the shell's settings.
  for (const SettingSpec& setting : test_support::ShellSettings().Specs()) {
    if (setting.name == name_) test_support::ShellSettings().Set(name_, setting.defaultValue);
  }
}

// Accepts a body made only of digits: "407" builds up as 4, 40, 407. A null or empty body or any
// other character gives nullopt. The number must fit in 64 bits.
std::optional<std::int64_t> StatusSerial(const NetMessage& message) {
  if (!message.messageBody || message.messageBody->empty()) return std::nullopt;
  std::int64_t serial = 0;
  for (const std::uint8_t c : *message.messageBody) {
    if (c < '0' || c > '9') return std::nullopt;
    serial = serial * 10 + (c - '0');
  }
  return serial;
}

// Never calls accept. With a backlog of 0 the filler connections take up the queue, so a later
// connect stays pending instead of succeeding or being refused.
StuckListener::StuckListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(fd_, 0), 0);
  socklen_t size = sizeof address;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
  // getsockname has written the chosen port into address, which the fillers connect to as well.
  port_ = ntohs(address.sin_port);
  for (int& filler : fillers_) {
    // Non-blocking, since a filler that finds the queue full would otherwise hang the constructor.
    filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
}

StuckListener::~StuckListener() {
  for (int filler : fillers_) ::close(filler);
  ::close(fd_);
}

HeldLookup::HeldLookup(NameLookup::Endpoints answer) {
  // The function holds the shared part, not this: a lookup may outlive the object.
  previous_ = NameLookup::Replace([shared = shared_, answer](const std::string& host, std::uint16_t port,
                                                             std::error_code& error) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->hosts.push_back(host);
    shared->changed.notify_all();
    // Waiting gives up the mutex, so other lookups can register and the test can read hosts.
    // released is never cleared, so lookups after Release pass straight through.
    shared->changed.wait(lock, [&] { return shared->released; });
    // An empty answer stands for a name that does not resolve.
    if (answer.empty()) error = asio::error::host_not_found;
    NameLookup::Endpoints endpoints = answer;
    for (auto& endpoint : endpoints) endpoint.port(port);
    return endpoints;
  });
}

// Lookups still waiting are let go first, or their threads would stay blocked.
HeldLookup::~HeldLookup() {
  Release();
  NameLookup::Replace(std::move(previous_));
}

// Counts the lookups begun since construction, finished ones included; false when PATIENCE runs
// out first.
bool HeldLookup::WaitForStarted(std::size_t count) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  return shared_->changed.wait_for(lock, PATIENCE, [&] { return shared_->hosts.size() >= count; });
}

std::size_t HeldLookup::Started() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->hosts.size();
}

std::vector<std::string> HeldLookup::Hosts() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->hosts;
}

void HeldLookup::Release() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->released = true;
  shared_->changed.notify_all();
}

std::size_t NetFixture::DecodeQueueSize() {
  CNetwork::LockedQueues queues;
  return queues.Decoded().size();
}

}  // namespace nettest

const TypeInfo& nettest::RecordingEntrance::StaticType() {
  static const TypeInfo& type =
      TypeRegistry::Instance().Define<nettest::RecordingEntrance, ILEntrance>("RecordingEntrance").Done();
  return type;
}

namespace {
// As the shell does on its way out: the network tasks stop before the test program's statics go.
struct StopTasksAtTheEnd : ::testing::Environment {
  // GoogleTest calls this once, after the last test.
  void TearDown() override { BackgroundTask::ShutdownAll(); }
};
// The variable exists for its initialiser, which registers the environment before main runs.
// GoogleTest owns and deletes the object.
[[maybe_unused]] ::testing::Environment* const stopTasksAtTheEnd =
    ::testing::AddGlobalTestEnvironment(new StopTasksAtTheEnd);
}  // namespace
