/*
 * Keeps one TCP connection to a game server and hands its messages and status changes to the
 * entrance's message hook. Read completions cut bytes into frames and append them to
 * mNetMessageQueue_Byte; a background task moves those to mNetMessageQueue_Decode, and Tick
 * dispatches from there. Both queues and mBacklogBytes are guarded by mThreadObject. A ReadState
 * per connection carries the client, buffers and limits into the callbacks, so a late completion
 * acts on its own connection and not on a newer one. Once a client is closed, its callbacks queue
 * nothing more.
 */
#include "net/CNetwork.h"

#include <asio/error.hpp>
#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "net/NetSettings.h"
#include "platform/core/EntranceHooks.h"
#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

namespace {
// The receive backlog is full: the connection is closed (unlike a bad frame, which only stops
// reading).
class BacklogFullError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
}  // namespace

const TypeInfo& CNetwork::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<CNetwork, Component>("CNetwork")
                                    .Method("Connect", &CNetwork::Connect)
                                    .Method("CloseNetwork", &CNetwork::CloseNetwork)
                                    .Done();
  return type;
}

// The cache is created with overflow on, so a Put larger than the free space grows it instead of
// dropping bytes from the middle of the stream.
CNetwork::CNetwork()
    : mMessageDataArray(std::make_shared<std::vector<std::uint8_t>>(BUFFER_SIZE)),
      mCacheMessageArray(std::make_shared<CCircularBuffer<std::uint8_t>>(BUFFER_SIZE, true)) {}

CNetwork::~CNetwork() {
  // Destroying has closed the client of a component that was created; one that never was
  // (its object never became active) must not leave a socket open either.
  if (mTcpClient) {
    RecursiveMutexLock lock(mThreadObject);
    mTcpClient->Close();
  }
}

void CNetwork::Created() { mInstance = Handle<CNetwork>(this); }

void CNetwork::Destroying() { CloseNetwork(); }

// Makes no lookup: the host passes through unchanged in newHost, and the client returned is not
// connected yet.
std::shared_ptr<TcpClient> CNetwork::CheckNetworkVersion(const std::string& host, std::string& newHost) {
  newHost = host;
  return TcpClient::Create();
}

bool CNetwork::ThreadIsAlive() const { return mNetTask && mNetTask->Status() == TaskStatus::Running; }

// Closes the previous connection and starts a new attempt without waiting for it. The returned
// serial does not mean success: a failure here or later arrives as a queued ConnectFailed, which
// carries the same serial as text when status serials are on.
std::int64_t CNetwork::Connect(const std::string& orgHost, std::int32_t port) {
  Log::Info(orgHost + "  " + std::to_string(port));
  mSerial = mLastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  try {
    // Must run while mReadState still belongs to the previous connection: an attempt still pending
    // there gets its ConnectFailed under its own serial, ahead of anything the new connection
    // queues.
    CloseNetwork();
    // A network task that is still running is reused, since closing does not end it.
    if (!ThreadIsAlive()) InitThread();
    mTcpClient = CheckNetworkVersion(orgHost, mHost);
    mPort = port;
    mTcpClient->SetSendTimeout(1000);
    mTcpClient->SetReceiveTimeout(1000);
    mTcpClient->SetNoDelay(true);
    mCheckTheTime = 0;
    // Fresh buffers rather than cleared ones: a read still pending on the previous connection
    // holds the old pair through its ReadState and may yet write to them.
    mMessageDataArray = std::make_shared<std::vector<std::uint8_t>>(BUFFER_SIZE);
    mCacheMessageArray = std::make_shared<CCircularBuffer<std::uint8_t>>(BUFFER_SIZE, true);
    mMaxFrame = NetFrame::MaxFrameFromSettings();
    mMaxBacklog = NetFrame::MaxBacklogFromSettings();
    mMaxSendQueue = NetFrame::MaxSendQueueFromSettings();
    mConnectTimeoutMs = NetConnectTimeoutMs();
    // The limits are read once per Connect and then copied into the state, so a changed setting
    // takes effect with the next connection.
    mStatusSerial = NetStatusSerial();
  } catch (const std::exception& e) {
    Log::Error(std::string("CNetwork Connect=====:") + e.what());
  }
  auto state = std::make_shared<ReadState>();
  state->serial = mSerial;
  state->statusSerial = mStatusSerial;
  state->connectTimeoutMs = mConnectTimeoutMs;
  try {
    // CloseNetwork has cleared the pointer, so it is null here if the block above failed before
    // making a new client. Throwing turns that into a ConnectFailed for this serial.
    if (!mTcpClient) throw NullReferenceError("the TCP client is not set");
    state->client = mTcpClient;
    state->data = mMessageDataArray;
    state->cache = mCacheMessageArray;
    state->maxFrame = mMaxFrame;
    state->maxBacklog = mMaxBacklog;
    mReadState = state;
    mRepliesSeen = 0;
    mTcpClient->SetSendQueueLimit(mMaxSendQueue);
    mTcpClient->SetConnectTimeout(mConnectTimeoutMs);
    // Weak: the client keeps its handler, and the state keeps the client.
    mTcpClient->SetSendFailed(
        [weak = std::weak_ptr<ReadState>(state)](const std::string& reason) { SendFailed(weak, reason); });
    // The callback holds the state strongly, which keeps the client and its buffers alive until
    // the attempt completes.
    mTcpClient->BeginConnect(mHost, mPort, [state](const std::error_code& error) { OnConnect(state, error); });
  } catch (const std::exception& e) {
    Log::Error(std::string("CNetwork======Connect：") + e.what());
    // The client was never connecting: its own state's 258, whether or not the client is set.
    RecursiveMutexLock lock(mThreadObject);
    Log::Error(std::string("CNetwork-----OnDisconnected========") + e.what());
    QueueStatus(NetMessageId::ConnectFailed, *state);
  }
  return mSerial;
}

void CNetwork::InitThread() {
  try {
    if (mNetTaskToken) {
      Log::Error("net task is not null!!!! be careful!!");
      mNetTaskToken->Cancel();
    }
    mNetTaskToken = std::make_shared<CancellationTokenSource>();
    mNetTask = std::make_shared<BackgroundTask>(&CNetwork::DeserializeNetMsg, mNetTaskToken->Token());
    mNetTask->Start();
  } catch (const std::exception& e) {
    Log::Error(e.what());
  }
}

// Completion of BeginConnect. On success it queues Connected and starts the read chain; on an
// error it queues ConnectFailed, unless the client was closed locally.
void CNetwork::OnConnect(const std::shared_ptr<ReadState>& state, const std::error_code& error) {
  TcpClient& client = *state->client;
  if (client.IsClosed()) return;  // closed locally while connecting: the close queued the 258
  try {
    if (error == asio::error::timed_out) {
      throw std::runtime_error(error.message() + " after " + std::to_string(state->connectTimeoutMs) +
                               " ms (--net-connect-timeout)");
    }
    if (error) throw std::system_error(error);
    if (!client.Connected()) return;
    {
      RecursiveMutexLock lock(mThreadObject);
      // Checked again under mThreadObject, the lock CloseNetwork closes under. Without it, a close
      // between the first check and this one could put Connected behind the ConnectFailed already
      // queued.
      if (client.IsClosed()) return;
      QueueStatus(NetMessageId::Connected, *state);
    }
    // Posted after the lock is released, so mThreadObject is not held while waiting for the stream
    // lock.
    PostRead(state);
  } catch (const std::exception& e) {
    if (client.IsClosed()) return;
    Log::Error(std::string("CNetwork====OnConnect:") + e.what());
    OnDisconnected(NetMessageId::ConnectFailed, e.what(), *state);
  }
}

// Zeroes the receive buffer and posts the next read, under the stream lock.
void CNetwork::PostRead(const std::shared_ptr<ReadState>& state) {
  TcpClient& client = *state->client;
  RecursiveMutexLock lock(client.StreamLock());
  if (client.IsClosed()) return;
  std::fill(state->data->begin(), state->data->end(), std::uint8_t{0});
  client.BeginRead(std::span<std::uint8_t>(*state->data),
                   [state](const std::error_code& error, std::size_t n) { ReadNetworkMessage(state, error, n); });
}

void CNetwork::ReadNetworkMessage(const std::shared_ptr<ReadState>& state, const std::error_code& error,
                                  std::size_t bytesRead) {
  TcpClient& client = *state->client;
  if (client.IsClosed()) return;
  try {
    std::size_t n = 0;
    {
      RecursiveMutexLock lock(client.StreamLock());
      if (client.IsClosed()) return;
      // End of stream is let through and becomes n = 0 below, so an orderly close by the peer is
      // reported as Disconnected and not as an error text.
      if (error && error != asio::error::eof) throw std::system_error(error);
      n = error ? 0 : bytesRead;
    }
    if (n == 0) {
      // No further read is posted, but the client stays open; the lost flag set by this status
      // keeps a later CloseLost from reporting a second Disconnected.
      OnDisconnected(NetMessageId::Disconnected, "Size read<1", *state);
      return;
    }
    state->cache->Put(std::span<const std::uint8_t>(*state->data), 0, static_cast<int>(n));
    DecodeMessage(*state);
    // The next read is posted only after decoding ends, so one completion at a time touches the
    // cache, which has no lock of its own.
    PostRead(state);
  } catch (const BacklogFullError& e) {
    // This handler has to come before the one for std::exception, its base class; otherwise a full
    // backlog would only stop the reading and leave the connection open.
    CloseLost(*state, e.what());
  } catch (const std::exception& e) {
    OnDisconnected(NetMessageId::Disconnected, e.what(), *state);
  }
}

void CNetwork::DecodeMessage(ReadState& state) {
  // The frames of one read are cut out first and queued under one lock, in their order: the
  // network task and the frame tick contend for the lock once per read, not once per frame.
  std::vector<NetMessage_Byte> frames;
  std::exception_ptr failure;
  try {
    NetFrame::DecodeMessage(*state.cache, state.maxFrame,
                            [&frames](NetMessage_Byte&& message) { frames.push_back(std::move(message)); });
  } catch (const std::exception&) {
    failure = std::current_exception();  // the frames before the bad one still count
  }
  if (!frames.empty()) {
    RecursiveMutexLock lock(mThreadObject);
    if (state.client->IsClosed()) return;  // frames of a connection closed meanwhile
    for (NetMessage_Byte& message : frames) {
      const std::uint64_t cost = Cost(message.messageData.size());
      // Reaching the limit exactly is allowed: with a limit of 1000 and 900 waiting, a cost of 100
      // is queued and 101 throws. Frames queued earlier in this loop stay queued; the refused one
      // and those behind it are dropped.
      if (mBacklogBytes + cost > state.maxBacklog) {
        throw BacklogFullError("received messages waiting for dispatch would hold " +
                               std::to_string(mBacklogBytes + cost) + " bytes, above the limit of " +
                               std::to_string(state.maxBacklog) + " (--net-max-backlog): closing the connection");
      }
      // Counted on arrival, not on dispatch, so a reply waiting behind a long queue still proves
      // the server alive. The release pairs with the acquire in CountArrivedReplies.
      if (message.messageID == NetMessageId::ResHeart) state.heartReplies.fetch_add(1, std::memory_order_release);
      mNetMessageQueue_Byte.push_back(std::move(message));
      mBacklogBytes += cost;
    }
  }
  // Rethrown only after the good frames are queued and the lock is released, so the resulting
  // Disconnected lands behind them.
  if (failure) std::rethrow_exception(failure);
}

void CNetwork::OnDisconnected(std::int32_t state, const std::string& message, ReadState& connection) {
  RecursiveMutexLock lock(mThreadObject);
  if (connection.client && connection.client->IsClosed()) return;
  const bool isOutcome = state == NetMessageId::Connected || state == NetMessageId::ConnectFailed;
  // A connection reports one outcome, Connected or ConnectFailed; a second one is dropped.
  if (isOutcome && connection.outcome) return;
  Log::Error("CNetwork-----OnDisconnected========" + message);
  QueueStatus(state, connection);
}

void CNetwork::CloseLost(ReadState& state, const std::string& message) {
  RecursiveMutexLock lock(mThreadObject);
  if (state.client->IsClosed()) return;
  if (!state.lost) {
    Log::Error("CNetwork-----OnDisconnected========" + message);
    QueueStatus(NetMessageId::Disconnected, state);
  }
  // Closed even when the loss was already reported. The status is queued first, and both happen
  // under one lock, so nothing of this connection can follow it.
  state.client->Close();
}

void CNetwork::SendFailed(const std::weak_ptr<ReadState>& weak, const std::string& reason) {
  const std::shared_ptr<ReadState> state = weak.lock();
  if (!state) return;
  // CloseLost takes the same lock again, which works because it is recursive.
  RecursiveMutexLock lock(mThreadObject);
  if (state->client->IsClosed()) return;
  Log::Error("===========数据解析错误！！！" + reason);
  CloseLost(*state, reason);
}

// The caller must hold mThreadObject. Sets the connection's outcome or lost flag, which the
// callers test to avoid reporting twice.
void CNetwork::QueueStatus(std::int32_t state, ReadState& connection) {
  if (state == NetMessageId::Connected || state == NetMessageId::ConnectFailed) connection.outcome = true;
  if (state == NetMessageId::Disconnected) connection.lost = true;
  // Frames received before the status must be dispatched before it. With A and B still
  // unconverted, a Disconnected gives the order A, B, Disconnected; without this step it would
  // overtake both.
  ConvertPendingLocked();
  std::optional<std::vector<std::uint8_t>> body;
  if (connection.statusSerial) {
    // The serial travels as decimal text: serial 12 becomes the two bytes '1' and '2'.
    const std::string serial = std::to_string(connection.serial);
    body.emplace(serial.begin(), serial.end());
  }
  const std::uint64_t cost = Cost(body ? body->size() : 0);
  mNetMessageQueue_Decode.push_back(NetMessage{state, std::move(body)});
  mBacklogBytes += cost;
}

void CNetwork::ConvertPendingLocked() {
  while (!mNetMessageQueue_Byte.empty()) {
    NetMessage_Byte message = std::move(mNetMessageQueue_Byte.front());
    mNetMessageQueue_Byte.pop_front();
    if (message.messageID == NetMessageId::Invalid) {
      const std::string reason = "messagid ==0";
      // Swaps the old cost for that of the replacement: 300 waiting, minus 120, plus 30, leaves
      // 210. The min keeps the unsigned total from wrapping below zero. An ordinary message keeps
      // its size and cost, so the total is not touched for it.
      mBacklogBytes = mBacklogBytes - std::min(mBacklogBytes, Cost(message.messageData.size())) + Cost(reason.size());
      mNetMessageQueue_Decode.push_back(
          NetMessage{NetMessageId::ConvertFailed, std::vector<std::uint8_t>(reason.begin(), reason.end())});
      continue;
    }
    try {
      mNetMessageQueue_Decode.push_back(NetMessage{message.messageID, std::move(message.messageData)});
    } catch (const std::exception& e) {
      const std::string reason = e.what();
      mBacklogBytes = mBacklogBytes - std::min(mBacklogBytes, Cost(message.messageData.size())) + Cost(reason.size());
      mNetMessageQueue_Decode.push_back(
          NetMessage{NetMessageId::ConvertFailed, std::vector<std::uint8_t>(reason.begin(), reason.end())});
    }
  }
}

std::size_t CNetwork::ConvertPending() {
  RecursiveMutexLock lock(mThreadObject);
  const std::size_t pending = mNetMessageQueue_Byte.size();
  ConvertPendingLocked();
  return pending;
}

void CNetwork::ClearQueues() {
  RecursiveMutexLock lock(mThreadObject);
  mNetMessageQueue_Byte.clear();
  mNetMessageQueue_Decode.clear();
  // Reset together with the queues, or the cleared messages would go on counting against the
  // backlog limit.
  mBacklogBytes = 0;
}

void CNetwork::DeserializeNetMsg(const ShutdownSignal& shutdown) {
  // The token is not consulted once running: the task outlives every close and reconnect and
  // stops only with the shell. Each pass moves everything that arrived, so messages reach the
  // dispatch queue as fast as they are read; it pauses only when there was nothing to move.
  while (!shutdown.IsSet()) {
    if (ConvertPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs the heartbeat, then dispatches messages already converted; those still in the byte queue
// wait for the network task or the next status.
void CNetwork::Tick() {
  HeartBeat();
  // Held during dispatch as well. Being recursive, it lets a handler on this thread close or
  // reopen the connection.
  RecursiveMutexLock lock(mThreadObject);
  int budget = MAXDEALPACKPERFRAME;
  for (;;) {
    // With a budget of 3, three messages pass and the fourth test breaks. Skipped messages and
    // heartbeat replies use up budget too; the rest wait for the next tick.
    if (--budget < 0) break;
    if (mNetMessageQueue_Decode.empty()) break;
    NetMessage message = std::move(mNetMessageQueue_Decode.front());
    mNetMessageQueue_Decode.pop_front();
    mBacklogBytes -= std::min(mBacklogBytes, Cost(message.messageBody ? message.messageBody->size() : 0));
    if (message.messageID == NetMessageId::Invalid) continue;
    if (message.messageID == NetMessageId::ResHeart) {
      static const std::vector<std::uint8_t> empty;
      const UserheartV2::ResHeart reply =
          UserheartV2::ResHeart::Parser().ParseFrom(message.messageBody ? *message.messageBody : empty);
      ResHeartMessage(reply);
      continue;
    }
    // Script code opens every connection after its entrance exists; without one the message
    // has nobody to go to.
    EntranceHooks* entrance = EntranceHooks::Current();
    if (entrance != nullptr && entrance->ProcessNetMessage() != nullptr) {
      entrance->ProcessNetMessage()->Run(Value::Box(std::move(message)));
    }
  }
}

// True means the client accepted the bytes, not that they arrived: a later failure comes through
// SendFailed. Both failures here are logged and returned as false, not thrown.
bool CNetwork::SendToServer(std::int32_t msgID, const IMessage* message) {
  if (!mTcpClient || !mTcpClient->Connected()) {
    Log::Error("断网状态，不能发送数据！");
    return false;
  }
  try {
    // Written now as far as the socket takes it, the rest from the I/O pool: the frame thread never
    // waits for a slow peer.
    mTcpClient->Send(NetFrame::Encode(msgID, message));
    mTcpClient->Flush();
    return true;
  } catch (const std::exception& e) {
    Log::Error(std::string("===========数据解析错误！！！") + e.what());
    return false;
  }
}

// Can be called repeatedly; with no client it only tidies the task. Messages already queued stay
// for Tick.
void CNetwork::CloseNetwork() {
  Log::Error("close Network");
  if (mTcpClient) {
    // Under mThreadObject, so no completion of this client queues anything after it, and its
    // outcome is either queued already or queued here.
    RecursiveMutexLock lock(mThreadObject);
    // Only an attempt without an outcome gets a status here. Closing an established connection
    // locally queues no Disconnected.
    if (mReadState && mReadState->client == mTcpClient && !mReadState->outcome && !mTcpClient->IsClosed()) {
      Log::Error("CNetwork-----OnDisconnected========closed while connecting");
      QueueStatus(NetMessageId::ConnectFailed, *mReadState);
    }
    mTcpClient->Close();
  }
  mTcpClient = nullptr;
  mReadState = nullptr;
  if (mNetTaskToken) {
    mNetTaskToken->Cancel();
    mNetTaskToken = nullptr;
  }
  // A task still running is left in place, and the next Connect finds it through ThreadIsAlive.
  if (mNetTask && mNetTask->IsCompleted()) {
    mNetTask->Dispose();
    mNetTask = nullptr;
  }
}

void CNetwork::CountArrivedReplies() {
  if (!mReadState) return;
  const std::uint64_t replies = mReadState->heartReplies.load(std::memory_order_acquire);
  if (replies != mRepliesSeen) {
    mRepliesSeen = replies;
    mCheckTheTime = 0;
  }
}

void CNetwork::HeartBeat() {
  if (!mTcpClient) return;
  CountArrivedReplies();
  const float now = static_cast<float>(Time::RealTime());
  // Zero means no beat was sent yet, so the first one goes out at once.
  if (mLastBeatTime != 0 && now - mLastBeatTime < HEARTBEATINTERNAL) return;
  // Without replies, three beats raise the count to 3, and the connection is closed when the
  // fourth falls due. Any reply that arrived meanwhile has already reset the count through
  // CountArrivedReplies above.
  if (mCheckTheTime >= 3) {
    CloseNetwork();
    Log::Error("心跳包超时============关闭网络");
    mCheckTheTime = 0;
    return;
  }
  mLastBeatTime = static_cast<float>(Time::RealTime());
  UserheartV2::ReqHeart request;
  request.SetClientTime(static_cast<std::int64_t>(mLastBeatTime));
  SendToServer(NetMessageId::ReqHeart, &request);
  // Counted even when the send failed, so a client that cannot send runs into the same timeout.
  ++mCheckTheTime;
}

void CNetwork::ResHeartMessage(const UserheartV2::ResHeart& message) {
  // Each reply of the current connection reset the count when it arrived; counting it again here
  // would also clear heartbeats sent after it.
  CountArrivedReplies();
  EntranceHooks* entrance = EntranceHooks::Current();
  if (entrance != nullptr && entrance->ProcessServerTime() != nullptr) {
    entrance->ProcessServerTime()->Run(Value::Box(message));
  }
}
