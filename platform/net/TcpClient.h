#pragma once
// A TCP client on the shared I/O pool: asynchronous connect and read whose completions run on
// pool threads, and sends that never block the caller: Send writes what the socket takes at once
// and queues the rest, which the pool writes in order. A frame that is not written whole within
// the send timeout (built by hand: the socket is non-blocking once Asio has used it) leaves part
// of it on the wire, so the stream is unusable: the client reports it once through the
// send-failed handler and stops sending.
//
// Every operation on the socket (starting a read, writing, closing, each connect step) holds the
// stream lock, a reentrant mutex, and checks IsClosed() first; so a closed client starts nothing
// new, and a completion that finds its client closed knows it is stale. Completions keep the
// client alive (they hold a shared pointer), never its owner; a name lookup holds only a weak
// one, so a lookup that hangs keeps nothing alive.
//
// A connect ends exactly once: connected, failed, timed out (the connect timeout counts from
// BeginConnect, the lookup included) or closed. Whichever comes first takes the done handler;
// every later step of that attempt finds it gone and does nothing.
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/core/Mutex.h"
#include "platform/net/NameLookup.h"

// A send refused because the send queue would pass its limit; nothing of it was written.
class SendQueueFullError : public std::length_error {
 public:
  using std::length_error::length_error;
};

class TcpClient : public std::enable_shared_from_this<TcpClient> {
 public:
  using ConnectDone = std::function<void(const std::error_code&)>;
  using ReadDone = std::function<void(const std::error_code&, std::size_t)>;
  using SendFailed = std::function<void(const std::string& reason)>;

  // A client with default settings: no timeouts, Nagle on.
  static std::shared_ptr<TcpClient> Create();
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // The stream object's lock. Reentrant: a completion may take it again on the same thread.
  RecursiveMutex& StreamLock() RETURN_CAPABILITY(streamLock_) { return streamLock_; }

  void SetSendTimeout(int milliseconds);
  void SetReceiveTimeout(int milliseconds);
  // How long a connect may take, the name lookup included; 0 (the default) leaves it to the
  // system. Applies to connects begun afterwards.
  void SetConnectTimeout(int milliseconds);
  int ConnectTimeout() const;
  void SetNoDelay(bool on);
  int SendTimeout() const;
  int ReceiveTimeout() const;
  bool NoDelay() const;

  // True between a finished connect and Close (or a failed write that lost the connection).
  bool Connected() const { return connected_.load(std::memory_order_acquire); }
  bool IsClosed() const { return closed_.load(std::memory_order_acquire); }

  // Connects to `host`: a literal address at once, a name after a lookup on a thread of its own
  // (NameLookup), trying its addresses in order. `done` runs once, without the stream lock held,
  // on a pool thread (or the lookup's, when the lookup failed): with success, the last error,
  // asio::error::timed_out when the connect timeout passed first, or operation_aborted when
  // Close came first. std::invalid_argument for a port outside 0..65535 or a host holding a NUL
  // byte, std::logic_error when already connecting or closed, std::system_error when a lookup
  // thread cannot start.
  void BeginConnect(const std::string& host, int port, ConnectDone done);

  // Posts one read of up to into.size() bytes; `done` runs on a pool thread (with
  // asio::error::eof when the peer closed). `into` must stay valid until then. Throws
  // std::logic_error when not connected or closed.
  void BeginRead(std::span<std::uint8_t> into, ReadDone done);

  // Sends one frame without blocking: what the socket takes now is written at once, the rest is
  // queued and written by the pool, frames in the order given. Each frame must be written whole
  // within the send timeout of the moment its writing began (no limit when the timeout is 0);
  // else, or on a socket error while writing from the queue, the send-failed handler runs once
  // on a pool thread and the client counts as no longer connected. Throws std::logic_error when
  // not connected, SendQueueFullError when the queue would hold more than its limit (nothing is
  // written then), std::system_error on a socket error during the immediate write.
  void Send(std::vector<std::uint8_t> frame);
  // Frames go to the socket or the queue whole in Send; there is nothing more to flush.
  void Flush() {}
  // Bytes given to Send and not written yet.
  std::size_t QueuedSendBytes() const;
  // The most bytes the send queue may hold (default 16 MiB).
  void SetSendQueueLimit(std::size_t bytes);
  // Runs at most once, on a pool thread, without the stream lock held; never after Close.
  void SetSendFailed(SendFailed handler);

  // Closes the socket; pending operations complete with operation_aborted, and a connect under
  // way gets its done handler run with operation_aborted from the pool. Idempotent.
  void Close();

  // The local and remote ports of a connected client (0 when not connected), for logs and tests.
  int LocalPort() const;

 private:
  TcpClient();
  using Endpoints = NameLookup::Endpoints;
  // One step of connect attempt `attempt`: tries endpoints[index], or finishes with lastError.
  void ConnectNext(std::shared_ptr<const Endpoints> endpoints, std::size_t index, std::error_code lastError,
                   std::uint64_t attempt);
  // Ends connect attempt `attempt` with `error` unless something ended it already.
  void FinishConnect(std::uint64_t attempt, std::error_code error);
  void ArmConnectTimer(std::uint64_t attempt) REQUIRES(streamLock_);
  void ApplyOptions(std::error_code& error) REQUIRES(streamLock_);
  // Stream lock held, for all of these.
  void StartQueuedWrite() REQUIRES(streamLock_);
  void ArmSendTimer() REQUIRES(streamLock_);
  // Marks the send side broken and hands back the handler to run once the lock is released.
  SendFailed FailSend() REQUIRES(streamLock_);

  mutable RecursiveMutex streamLock_;
  asio::ip::tcp::socket socket_ GUARDED_BY(streamLock_);
  bool connecting_ GUARDED_BY(streamLock_) = false;
  // The connect under way: its number (a stale step compares it), its done handler (taken by
  // whichever step ends it) and its timer.
  std::uint64_t connectAttempt_ GUARDED_BY(streamLock_) = 0;
  ConnectDone connectDone_ GUARDED_BY(streamLock_);
  asio::steady_timer connectTimer_ GUARDED_BY(streamLock_);
  int connectTimeoutMs_ GUARDED_BY(streamLock_) = 0;
  int sendTimeoutMs_ GUARDED_BY(streamLock_) = 0;
  int receiveTimeoutMs_ GUARDED_BY(streamLock_) = 0;
  bool noDelay_ GUARDED_BY(streamLock_) = false;
  // The send side, all under the stream lock.
  std::deque<std::vector<std::uint8_t>> sendQueue_ GUARDED_BY(streamLock_);  // front: the frame being written
  std::size_t sendOffset_ GUARDED_BY(streamLock_) = 0;    // bytes of the front frame written
  std::size_t queuedBytes_ GUARDED_BY(streamLock_) = 0;   // unwritten bytes of all queued frames
  std::size_t sendQueueLimit_ GUARDED_BY(streamLock_) = 16u * 1024u * 1024u;
  bool writing_ GUARDED_BY(streamLock_) = false;          // an asynchronous write is outstanding
  bool sendFailed_ GUARDED_BY(streamLock_) = false;
  std::uint64_t frameSerial_ GUARDED_BY(streamLock_) = 0;  // numbers the front frames, for the timer
  asio::steady_timer sendTimer_ GUARDED_BY(streamLock_);
  SendFailed onSendFailed_ GUARDED_BY(streamLock_);
  std::atomic<bool> connected_{false};
  std::atomic<bool> closed_{false};
};
