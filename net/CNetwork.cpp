/*
 * Runs one TCP connection and carries its messages to script code. Read completions put bytes in a
 * cache and cut frames into mNetMessageQueue_Byte, a background task moves these to
 * mNetMessageQueue_Decode, and Tick hands them on; connection events go straight into the second
 * queue. mThreadObject guards both queues and the closing of a client, so a completion that checks
 * IsClosed under it cannot queue anything for a connection already closed. Each connection has its
 * own ReadState, while the background task is reused across reconnects.
 */
#include "net/CNetwork.h"

#include <asio/error.hpp>
#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "script/ILEntrance.h"

const TypeInfo& CNetwork::StaticType() {
  static const TypeInfo& type = TypeRegistry::Instance()
                                    .Define<CNetwork, Component>("CNetwork")
                                    .Method("Connect", &CNetwork::Connect)
                                    .Method("CloseNetwork", &CNetwork::CloseNetwork)
                                    .Done();
  return type;
}

CNetwork::CNetwork()
    : mMessageDataArray(std::make_shared<std::vector<std::uint8_t>>(BUFFER_SIZE)),
      mCacheMessageArray(std::make_shared<CCircularBuffer<std::uint8_t>>(BUFFER_SIZE, true)) {}

CNetwork::~CNetwork() {
  // Destroying has closed the client of a component that was created; one that never was
  // (its object never became active) must not leave a socket open either.
  if (mTcpClient) {
    std::lock_guard<std::recursive_mutex> lock(mThreadObject);
    mTcpClient->Close();
  }
}

void CNetwork::Created() { mInstance = Handle<CNetwork>(this); }

void CNetwork::Destroying() { CloseNetwork(); }

// Hands the host back unchanged in newHost, which Connect stores in mHost and dials.
std::shared_ptr<TcpClient> CNetwork::CheckNetworkVersion(const std::string& host, std::string& newHost) {
  newHost = host;
  return TcpClient::Create();
}

bool CNetwork::ThreadIsAlive() const { return mNetTask && mNetTask->Status() == TaskStatus::Running; }

// Has two stages: a failure while setting up is logged, and if it left no client the second stage
// turns that into a queued ConnectFailed. The outcome of the connect itself arrives later through
// OnConnect.
void CNetwork::Connect(const std::string& orgHost, std::int32_t port) {
  Log::Info(orgHost + "  " + std::to_string(port));
  try {
    CloseNetwork();
    // CloseNetwork keeps a running task, so a reconnect normally finds it alive and starts no
    // second one.
    if (!ThreadIsAlive()) InitThread();
    mTcpClient = CheckNetworkVersion(orgHost, mHost);
    mPort = port;
    mTcpClient->SetSendTimeout(1000);
    mTcpClient->SetReceiveTimeout(1000);
    mTcpClient->SetNoDelay(true);
    // Beats left unanswered on the previous connection must not count against this one.
    mCheckTheTime = 0;
    // New buffers rather than cleared ones: a pending completion of the old connection may still
    // hold the old pair through its ReadState.
    mMessageDataArray = std::make_shared<std::vector<std::uint8_t>>(BUFFER_SIZE);
    mCacheMessageArray = std::make_shared<CCircularBuffer<std::uint8_t>>(BUFFER_SIZE, true);
    mMaxFrame = NetFrame::MaxFrameFromSettings();
  } catch (const std::exception& e) {
    Log::Error(std::string("CNetwork Connect=====:") + e.what());
  }
  try {
    if (!mTcpClient) throw NullReferenceError("the TCP client is not set");
    auto state = std::make_shared<ReadState>(ReadState{mTcpClient, mMessageDataArray, mCacheMessageArray, mMaxFrame});
    mTcpClient->BeginConnect(mHost, mPort, [state](const std::error_code& error) { OnConnect(state, error); });
  } catch (const std::exception& e) {
    Log::Error(std::string("CNetwork======Connect：") + e.what());
    // With no client given, OnDisconnected skips its closed check and queues the failure
    // regardless.
    OnDisconnected(NetMessageId::ConnectFailed, e.what(), nullptr);
  }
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

// Queues Connected before the first read is posted, so script code gets it ahead of any frame of
// this connection.
void CNetwork::OnConnect(const std::shared_ptr<ReadState>& state, const std::error_code& error) {
  TcpClient& client = *state->client;
  if (client.IsClosed()) return;  // closed locally while connecting: nothing to report
  try {
    if (error) throw std::system_error(error);
    if (!client.Connected()) return;
    {
      std::lock_guard<std::recursive_mutex> lock(mThreadObject);
      // Checked again under the lock that CloseNetwork holds while closing, because the close may
      // have come after the first check.
      if (client.IsClosed()) return;
      mNetMessageQueue_Decode.push_back(NetMessage{NetMessageId::Connected, std::nullopt});
    }
    PostRead(state);
  } catch (const std::exception& e) {
    if (client.IsClosed()) return;
    Log::Error(std::string("CNetwork====OnConnect:") + e.what());
    OnDisconnected(NetMessageId::ConnectFailed, e.what(), &client);
  }
}

// Zeroes the receive buffer and posts the next read, under the stream lock.
void CNetwork::PostRead(const std::shared_ptr<ReadState>& state) {
  TcpClient& client = *state->client;
  std::lock_guard<std::recursive_mutex> lock(client.StreamLock());
  if (client.IsClosed()) return;
  std::fill(state->data->begin(), state->data->end(), std::uint8_t{0});
  // The callback's copy of state keeps the client and the buffer alive until the read completes,
  // even if Connect has replaced the members.
  client.BeginRead(std::span<std::uint8_t>(*state->data),
                   [state](const std::error_code& error, std::size_t n) { ReadNetworkMessage(state, error, n); });
}

// Handles one completed read and posts the next, so a connection has one read outstanding at a
// time.
void CNetwork::ReadNetworkMessage(const std::shared_ptr<ReadState>& state, const std::error_code& error,
                                  std::size_t bytesRead) {
  TcpClient& client = *state->client;
  if (client.IsClosed()) return;
  try {
    std::size_t n = 0;
    {
      std::lock_guard<std::recursive_mutex> lock(client.StreamLock());
      if (client.IsClosed()) return;
      // End of stream is let through and becomes n = 0, reported below as a disconnect; other
      // errors are thrown to the catch and reported with their own text.
      if (error && error != asio::error::eof) throw std::system_error(error);
      n = error ? 0 : bytesRead;
    }
    if (n == 0) {
      OnDisconnected(NetMessageId::Disconnected, "Size read<1", &client);
      return;
    }
    state->cache->Put(std::span<const std::uint8_t>(*state->data), 0, static_cast<int>(n));
    DecodeMessage(*state);
    // Comes after the Put because PostRead zeroes the same buffer and reuses it.
    PostRead(state);
  } catch (const std::exception& e) {
    // A refused frame length also ends here, and no further read is posted.
    OnDisconnected(NetMessageId::Disconnected, e.what(), &client);
  }
}

void CNetwork::DecodeMessage(ReadState& state) {
  const TcpClient& client = *state.client;
  NetFrame::DecodeMessage(*state.cache, state.maxFrame, [&client](NetMessage_Byte&& message) {
    // Taken for each frame rather than for the whole decode, so Tick and the background task can
    // get in between frames.
    std::lock_guard<std::recursive_mutex> lock(mThreadObject);
    if (client.IsClosed()) return;  // a frame of a connection closed meanwhile
    mNetMessageQueue_Byte.push_back(std::move(message));
  });
}

// Tests for a closed client and queues under one lock. The state becomes the message ID, with no
// body.
void CNetwork::OnDisconnected(std::int32_t state, const std::string& message, const TcpClient* client) {
  std::lock_guard<std::recursive_mutex> lock(mThreadObject);
  if (client != nullptr && client->IsClosed()) return;
  Log::Error("CNetwork-----OnDisconnected========" + message);
  mNetMessageQueue_Decode.push_back(NetMessage{state, std::nullopt});
}

void CNetwork::ConvertOne() {
  std::lock_guard<std::recursive_mutex> lock(mThreadObject);
  if (mNetMessageQueue_Byte.empty()) return;
  NetMessage_Byte message = std::move(mNetMessageQueue_Byte.front());
  mNetMessageQueue_Byte.pop_front();
  // Tick drops messages with the Invalid ID, so the frame is replaced by a ConvertFailed message
  // with the reason as its body.
  if (message.messageID == NetMessageId::Invalid) {
    const std::string reason = "messagid ==0";
    mNetMessageQueue_Decode.push_back(
        NetMessage{NetMessageId::ConvertFailed, std::vector<std::uint8_t>(reason.begin(), reason.end())});
    return;
  }
  try {
    mNetMessageQueue_Decode.push_back(NetMessage{message.messageID, std::move(message.messageData)});
  } catch (const std::exception& e) {
    const std::string reason = e.what();
    mNetMessageQueue_Decode.push_back(
        NetMessage{NetMessageId::ConvertFailed, std::vector<std::uint8_t>(reason.begin(), reason.end())});
  }
}

void CNetwork::DeserializeNetMsg(const ShutdownSignal& shutdown) {
  // The token is not consulted once running: the task outlives every close and reconnect and
  // stops only with the shell.
  while (!shutdown.IsSet()) {
    ConvertOne();
    // One frame moves per pass with at least 1 ms between passes, so a backlog of 300 frames takes
    // at least about 0.3 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs the script handlers while holding mThreadObject. The mutex is recursive, so a handler may
// call CloseNetwork or Connect on this thread.
void CNetwork::Tick() {
  HeartBeat();
  std::lock_guard<std::recursive_mutex> lock(mThreadObject);
  int budget = MAXDEALPACKPERFRAME;
  for (;;) {
    // A budget of 2 handles two messages and stops on the third pass. Skipped messages and
    // heartbeat replies use it up too; the rest wait for the next Tick.
    if (--budget < 0) break;
    if (mNetMessageQueue_Decode.empty()) break;
    NetMessage message = std::move(mNetMessageQueue_Decode.front());
    mNetMessageQueue_Decode.pop_front();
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
    ILEntrance* entrance = ILEntrance::Instance();
    if (entrance != nullptr && entrance->ProcessNetMessage() != nullptr) {
      entrance->ProcessNetMessage()->Run(Value::Box(std::move(message)));
    }
  }
}

// Failures are logged and not passed back, so a caller cannot tell whether the message went out.
void CNetwork::SendToServer(std::int32_t msgID, const IMessage* message) {
  if (!mTcpClient || !mTcpClient->Connected()) {
    Log::Error("断网状态，不能发送数据！");
    return;
  }
  try {
    const std::vector<std::uint8_t> frame = NetFrame::Encode(msgID, message);
    mTcpClient->Write(frame);
    mTcpClient->Flush();
  } catch (const std::exception& e) {
    Log::Error(std::string("===========数据解析错误！！！") + e.what());
  }
}

// Can be called repeatedly. It queues no message about the close, and messages already queued stay
// there for Tick.
void CNetwork::CloseNetwork() {
  Log::Error("close Network");
  if (mTcpClient) {
    // Under mThreadObject, so no completion of this client queues anything after it.
    std::lock_guard<std::recursive_mutex> lock(mThreadObject);
    mTcpClient->Close();
  }
  mTcpClient = nullptr;
  if (mNetTaskToken) {
    mNetTaskToken->Cancel();
    mNetTaskToken = nullptr;
  }
  // A task still running is kept, which is what lets ThreadIsAlive find it on the next Connect.
  if (mNetTask && mNetTask->IsCompleted()) {
    mNetTask->Dispose();
    mNetTask = nullptr;
  }
}

void CNetwork::HeartBeat() {
  if (!mTcpClient) return;
  const float now = static_cast<float>(Time::RealTime());
  // Zero means no beat yet, so the first one goes out at once.
  if (mLastBeatTime != 0 && now - mLastBeatTime < HEARTBEATINTERNAL) return;
  // Without replies, beats at 0, 1 and 2 intervals raise the count to 3, and the call at 3
  // intervals closes the connection.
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
  // Counts the beat even if SendToServer could only log a failure, so a client that is not
  // connected runs into the same limit.
  ++mCheckTheTime;
}

// One reply clears the whole count, whichever request it answers.
void CNetwork::ResHeartMessage(const UserheartV2::ResHeart& message) {
  mCheckTheTime = 0;
  ILEntrance* entrance = ILEntrance::Instance();
  if (entrance != nullptr && entrance->ProcessServerTime() != nullptr) {
    entrance->ProcessServerTime()->Run(Value::Box(message));
  }
}
