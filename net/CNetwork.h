#pragma once
// The client's one connection to the game server. Script code reaches it as CNetwork.Instance and
// calls Connect, SendToServer and CloseNetwork; connection events reach it as the status messages
// 257 to 260 in the same stream as server messages, dispatched from the frame tick.
//
// Threads: the frame thread runs the frame tick, the heartbeat, Connect, SendToServer and
// CloseNetwork, and is the only one that touches the instance fields. Connect and read
// completions run on the I/O pool (a failed name lookup's on its lookup thread) and touch only
// what they were started with (a ReadState: the client, its receive and reassembly buffers) and
// the static queues; so a completion that runs after a reconnect, a close or the component's
// destruction reads nothing of the current connection. A completion is stale exactly when its
// client is closed; every client is closed while mThreadObject is held, and completions test it
// under the same lock before they queue anything, so nothing of an old client is queued after
// the close returns.
//
// Order of events: a status message is queued only after every raw message queued before it has
// moved to the dispatch queue, so script code sees an old connection's messages before the next
// connection's 257, and a connection's frames before its 259.
//
// Outcomes: every Connect gets a serial (process-wide, from 1) and ends in exactly one of 257 or
// 258: its connect completion queues one, or, when the connection is closed locally before that
// (CloseNetwork, a newer Connect, the heartbeat, the component going), the close queues the 258.
// The status messages 257 to 259 carry the serial as their body (decimal text), so script code
// can tell a stale status from the current connection's.
//
// Memory: what waits for dispatch (both queues) is counted in mBacklogBytes; the frame that would
// take it past "net-max-backlog" closes its connection with a 259 instead.
//
// Lock order: mThreadObject, then a client's stream lock (a close under mThreadObject, a send
// during dispatch). Completions never take mThreadObject while they hold the stream lock.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "net/CCircularBuffer.h"
#include "net/NetFrame.h"
#include "net/NetMessage.h"
#include "net/UserheartV2.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Mutex.h"
#include "platform/net/BackgroundTask.h"
#include "platform/net/CancellationTokenSource.h"
#include "platform/net/TcpClient.h"

class IMessage;

class CNetwork : public Component {
  SHELL_OBJECT_TYPE(CNetwork)

 public:
  static constexpr std::int32_t BUFFER_SIZE = 16384;
  static constexpr float HEARTBEATINTERNAL = 15.0f;
  static constexpr std::int32_t MAXDEALPACKPERFRAME = 200;
  // What a queued message counts for its record, on top of its body, against the backlog limit.
  static constexpr std::size_t MESSAGE_OVERHEAD = 64;

  CNetwork();
  ~CNetwork() override;

  // The component created last; missing once it is destroyed.
  static CNetwork* Instance() { return mInstance.get(); }

  // (Re)connects to orgHost:port; returns at once with the new connection's serial, the outcome
  // arrives as 257 or 258.
  std::int64_t Connect(const std::string& orgHost, std::int32_t port);
  // Frames and writes one message now, on this thread (an empty body for null). False when the
  // frame was refused (not connected, the send queue full, a write error) and nothing of it left.
  bool SendToServer(std::int32_t msgID, const IMessage* message);
  // Closes the connection; queues a 258 when its Connect had no outcome yet, else nothing.
  void CloseNetwork();
  // Gives the host back unchanged and a new client with default settings.
  static std::shared_ptr<TcpClient> CheckNetworkVersion(const std::string& host, std::string& newHost);

  // The queues, with mThreadObject held while it lives: how tools, tests and benchmarks look at
  // them or fill them. Taking it again on the same thread is allowed (the lock is reentrant).
  class SCOPED_CAPABILITY LockedQueues {
   public:
    LockedQueues() ACQUIRE(mThreadObject) { mThreadObject.Lock(); }
    ~LockedQueues() RELEASE() { mThreadObject.Unlock(); }
    LockedQueues(const LockedQueues&) = delete;
    LockedQueues& operator=(const LockedQueues&) = delete;

    std::deque<NetMessage_Byte>& Raw() {
      mThreadObject.AssertHeld();
      return mNetMessageQueue_Byte;
    }
    std::deque<NetMessage>& Decoded() {
      mThreadObject.AssertHeld();
      return mNetMessageQueue_Decode;
    }
    std::uint64_t& BacklogBytes() {
      mThreadObject.AssertHeld();
      return mBacklogBytes;
    }
  };

  // One pass of the network task: moves every message waiting in the raw queue to the dispatch
  // queue, in order (id 0 becomes a 260 "messagid ==0"); the number moved.
  static std::size_t ConvertPending();
  // Empties both queues (tests and tools start from nothing).
  static void ClearQueues();

  // Read-only views for tools and tests.
  const std::shared_ptr<TcpClient>& TcpClientNow() const { return mTcpClient; }
  const std::shared_ptr<BackgroundTask>& NetTask() const { return mNetTask; }
  const std::string& Host() const { return mHost; }
  std::int32_t Port() const { return mPort; }
  float LastBeatTime() const { return mLastBeatTime; }
  std::int32_t CheckTheTime() const { return mCheckTheTime; }
  std::uint32_t MaxFrame() const { return mMaxFrame; }
  // The serial of the latest Connect; 0 before the first.
  std::int64_t ConnectionSerial() const { return mSerial; }

 protected:
  void Created() override;
  void Tick() override;
  void Destroying() override;

 private:
  // What one connection's completions work with; shared with them, so it outlives the component.
  struct ReadState {
    std::shared_ptr<TcpClient> client;
    std::shared_ptr<std::vector<std::uint8_t>> data;               // mMessageDataArray
    std::shared_ptr<CCircularBuffer<std::uint8_t>> cache;          // mCacheMessageArray
    std::int64_t serial = 0;
    bool statusSerial = true;   // the status bodies carry the serial
    int connectTimeoutMs = 0;   // for the timeout's log line
    std::uint32_t maxFrame = NetFrame::DEFAULT_MAX_FRAME;
    std::uint64_t maxBacklog = NetFrame::DEFAULT_MAX_BACKLOG;
    // Heartbeat replies read from this connection, counted as they arrive (under mThreadObject)
    // and read by the frame thread's heartbeat: an answer counts although it still waits for
    // dispatch behind a backlog.
    std::atomic<std::uint64_t> heartReplies{0};
    bool lost GUARDED_BY(mThreadObject) = false;     // a 259 was queued for this connection
    bool outcome GUARDED_BY(mThreadObject) = false;  // its 257 or 258 was queued
  };

  void InitThread();
  bool ThreadIsAlive() const;
  static void DeserializeNetMsg(const ShutdownSignal& shutdown);
  static void OnConnect(const std::shared_ptr<ReadState>& state, const std::error_code& error);
  static void ReadNetworkMessage(const std::shared_ptr<ReadState>& state, const std::error_code& error,
                                 std::size_t bytesRead);
  static void PostRead(const std::shared_ptr<ReadState>& state);
  static void DecodeMessage(ReadState& state);
  // Logs `message` and queues the status `state` for `connection`, unless its client is closed
  // (the report belongs to a connection closed locally and is dropped silently) or it is a 257
  // or 258 and the connection has its outcome already.
  static void OnDisconnected(std::int32_t state, const std::string& message, ReadState& connection);
  // The connection's stream cannot go on (a send timed out part-way, the backlog is full): a 259
  // unless one was queued for it already, then the client is closed.
  static void CloseLost(ReadState& state, const std::string& message);
  static void SendFailed(const std::weak_ptr<ReadState>& weak, const std::string& reason);
  // mThreadObject held, for these.
  static void ConvertPendingLocked() REQUIRES(mThreadObject);
  // Queues the status with the connection's serial; marks its outcome or its loss.
  static void QueueStatus(std::int32_t state, ReadState& connection) REQUIRES(mThreadObject);
  static std::uint64_t Cost(std::size_t bodySize) { return bodySize + MESSAGE_OVERHEAD; }
  void HeartBeat();
  // Heartbeat replies that arrived since the last look reset the count of unanswered ones.
  void CountArrivedReplies();
  void ResHeartMessage(const UserheartV2::ResHeart& message);

  std::shared_ptr<CancellationTokenSource> mNetTaskToken;
  std::shared_ptr<BackgroundTask> mNetTask;
  std::string mHost;
  std::int32_t mPort = 0;
  // Replaced by every Connect: the old connection's pending read keeps the old pair, and the new
  // stream never sees half a frame of the old one.
  std::shared_ptr<std::vector<std::uint8_t>> mMessageDataArray;
  std::shared_ptr<CCircularBuffer<std::uint8_t>> mCacheMessageArray;
  std::shared_ptr<TcpClient> mTcpClient;
  std::shared_ptr<ReadState> mReadState;  // the current connection's, for its heartbeat replies
  std::uint64_t mRepliesSeen = 0;         // of mReadState->heartReplies, by the heartbeat
  float mLastBeatTime = 0;
  std::int32_t mCheckTheTime = 0;
  std::uint32_t mMaxFrame = NetFrame::DEFAULT_MAX_FRAME;
  std::uint64_t mMaxBacklog = NetFrame::DEFAULT_MAX_BACKLOG;
  std::uint64_t mMaxSendQueue = NetFrame::DEFAULT_MAX_SEND_QUEUE;
  int mConnectTimeoutMs = 10000;
  bool mStatusSerial = true;
  std::int64_t mSerial = 0;
  static inline Handle<CNetwork> mInstance;
  // The last serial handed out, across every component of the process.
  static inline std::atomic<std::int64_t> mLastSerial{0};

  // Guards both queues; reentrant, because script code called during dispatch may connect again.
  static inline RecursiveMutex mThreadObject;
  // Raw received frames, filled by the decoder, emptied by the network task.
  static inline std::deque<NetMessage_Byte> mNetMessageQueue_Byte GUARDED_BY(mThreadObject);
  // Messages for script code, filled by the network task and the status reports, emptied by the
  // frame tick.
  static inline std::deque<NetMessage> mNetMessageQueue_Decode GUARDED_BY(mThreadObject);
  // Bytes held by both queues: each message's body and MESSAGE_OVERHEAD.
  static inline std::uint64_t mBacklogBytes GUARDED_BY(mThreadObject) = 0;
};
