/*
 * Drives one TCP connection through Asio's completion handlers, with the stream lock guarding the
 * state they share. BeginConnect numbers an attempt, gets endpoints from NameLookup and lets
 * ConnectNext walk them until FinishConnect or the connect timer ends the attempt. Send writes
 * directly while its queue is empty; otherwise frames wait for StartQueuedWrite, whose completion
 * starts the next write until the queue is drained. A send timer covers the front frame, and
 * FailSend ends sending after a timeout or a queued write's error. Close ends all of this, and a
 * closed client cannot connect again.
 */
#include "platform/net/TcpClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <asio/post.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "platform/net/IoPool.h"

// The constructor is private, which std::make_shared cannot reach. The client has to be owned by a
// shared_ptr, since its asynchronous steps call shared_from_this.
std::shared_ptr<TcpClient> TcpClient::Create() { return std::shared_ptr<TcpClient>(new TcpClient()); }

TcpClient::TcpClient()
    : socket_(IoPool::Instance().Context()),
      connectTimer_(IoPool::Instance().Context()),
      sendTimer_(IoPool::Instance().Context()) {}

// Pending socket and timer handlers hold a shared pointer, so none of them is outstanding once
// this runs.
TcpClient::~TcpClient() {
  std::error_code ignored;
  socket_.close(ignored);
}

// A frame already being timed keeps the timeout it started with; the new value counts from the
// next ArmSendTimer.
void TcpClient::SetSendTimeout(int milliseconds) {
  if (milliseconds < 0) throw std::invalid_argument("a send timeout cannot be negative");
  RecursiveMutexLock lock(streamLock_);
  sendTimeoutMs_ = milliseconds;
}

void TcpClient::SetReceiveTimeout(int milliseconds) {
  if (milliseconds < 0) throw std::invalid_argument("a receive timeout cannot be negative");
  RecursiveMutexLock lock(streamLock_);
  receiveTimeoutMs_ = milliseconds;
  // Without an open socket the value is only stored; ConnectNext applies the stored options to
  // each socket it opens.
  if (socket_.is_open()) {
    std::error_code error;
    ApplyOptions(error);
  }
}

void TcpClient::SetNoDelay(bool on) {
  RecursiveMutexLock lock(streamLock_);
  noDelay_ = on;
  if (socket_.is_open()) {
    std::error_code error;
    ApplyOptions(error);
  }
}

// Stream lock held, socket open. The receive timeout is kept on the socket for blocking reads;
// reads of this client are asynchronous, and the peer's silence is the heartbeat's to judge.
void TcpClient::ApplyOptions(std::error_code& error) {
  socket_.set_option(asio::ip::tcp::no_delay(noDelay_), error);
  if (error) return;
  timeval tv{};
  // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us. Zero in both means no
  // timeout.
  tv.tv_sec = receiveTimeoutMs_ / 1000;
  tv.tv_usec = (receiveTimeoutMs_ % 1000) * 1000;
  if (::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
    error = std::error_code(errno, std::system_category());
  }
}

void TcpClient::SetConnectTimeout(int milliseconds) {
  if (milliseconds < 0) throw std::invalid_argument("a connect timeout cannot be negative");
  RecursiveMutexLock lock(streamLock_);
  connectTimeoutMs_ = milliseconds;
}

int TcpClient::ConnectTimeout() const {
  RecursiveMutexLock lock(streamLock_);
  return connectTimeoutMs_;
}

void TcpClient::BeginConnect(const std::string& host, int port, ConnectDone done) {
  if (port < 0 || port > 65535) {
    throw std::invalid_argument("port " + std::to_string(port) + " is outside 0 to 65535");
  }
  // The resolver reads up to the first NUL; a host that holds one would be another host.
  if (host.find('\0') != std::string::npos) throw std::invalid_argument("the host holds a NUL byte");
  const auto portNumber = static_cast<std::uint16_t>(port);
  // Held to the end, so a lookup that finishes at once waits in ConnectNext or FinishConnect until
  // connectDone_ is set below. Otherwise its callback would find no handler and its result would
  // be lost.
  RecursiveMutexLock lock(streamLock_);
  if (IsClosed()) throw std::logic_error("the client is closed");
  if (connecting_ || Connected()) throw std::logic_error("the client is already connecting or connected");
  // A new number makes every late step of an earlier attempt stale, for example a lookup that
  // returns after its connect timed out and another was begun.
  const std::uint64_t attempt = ++connectAttempt_;
  if (const auto address = NameLookup::Literal(host)) {
    connecting_ = true;
    connectDone_ = std::move(done);
    ArmConnectTimer(attempt);
    auto endpoints = std::make_shared<const Endpoints>(Endpoints{asio::ip::tcp::endpoint(*address, portNumber)});
    ConnectNext(std::move(endpoints), 0, asio::error::host_not_found, attempt);
    return;
  }
  // Weak: a lookup that never returns must not keep the client (and its sockets) alive.
  NameLookup::Start(host, portNumber,
                    [weak = weak_from_this(), attempt](const std::error_code& error, Endpoints endpoints) {
                      const std::shared_ptr<TcpClient> self = weak.lock();
                      if (!self) return;
                      if (error) {
                        self->FinishConnect(attempt, error);
                        return;
                      }
                      self->ConnectNext(std::make_shared<const Endpoints>(std::move(endpoints)), 0,
                                        asio::error::host_not_found, attempt);
                    });
  // Only once the lookup runs: a thread that cannot start leaves the client as it was.
  connecting_ = true;
  connectDone_ = std::move(done);
  ArmConnectTimer(attempt);
}

// Cancelling cannot recall a wait that has already expired: its handler still runs, without an
// error. The attempt number and the done handler, both checked under the lock, turn such a late
// one away.
void TcpClient::ArmConnectTimer(std::uint64_t attempt) {
  if (connectTimeoutMs_ <= 0) return;
  connectTimer_.expires_after(std::chrono::milliseconds(connectTimeoutMs_));
  connectTimer_.async_wait([self = shared_from_this(), attempt](const std::error_code& error) {
    if (error) return;  // cancelled: the connect ended before
    ConnectDone done;
    {
      RecursiveMutexLock lock(self->streamLock_);
      if (attempt != self->connectAttempt_ || !self->connectDone_ || self->IsClosed()) return;
      // Taken with the close, so the pending connect, which completes with operation_aborted,
      // finds its attempt ended.
      self->connecting_ = false;
      done = std::exchange(self->connectDone_, nullptr);
      std::error_code ignored;
      self->socket_.close(ignored);
    }
    done(asio::error::timed_out);
  });
}

// Competes with the connect timer and Close for connectDone_; whoever takes it under the lock ends
// the attempt. connected_ is set before the handler is called, so the handler can start a read or
// a send.
void TcpClient::FinishConnect(std::uint64_t attempt, std::error_code error) {
  ConnectDone done;
  {
    RecursiveMutexLock lock(streamLock_);
    if (attempt != connectAttempt_ || !connectDone_ || IsClosed()) return;
    connecting_ = false;
    connectTimer_.cancel();
    if (!error) connected_.store(true, std::memory_order_release);
    done = std::exchange(connectDone_, nullptr);
  }
  done(error);
}

// Each failure moves on to index + 1 and carries its error along. With two endpoints that both
// refuse, the call with index 2 finds the list used up and finishes with the second refusal.
void TcpClient::ConnectNext(std::shared_ptr<const Endpoints> endpoints, std::size_t index, std::error_code lastError,
                            std::uint64_t attempt) {
  RecursiveMutexLock lock(streamLock_);
  if (attempt != connectAttempt_ || !connectDone_ || IsClosed()) return;
  if (index >= endpoints->size()) {
    lock.Unlock();
    FinishConnect(attempt, lastError);
    return;
  }
  const asio::ip::tcp::endpoint endpoint = (*endpoints)[index];
  std::error_code error;
  // Each endpoint gets a fresh socket, since the next one may be of the other address family and a
  // socket is opened for one protocol.
  if (socket_.is_open()) socket_.close(error);
  socket_.open(endpoint.protocol(), error);
  if (!error) ApplyOptions(error);
  if (error) {
    lock.Unlock();
    ConnectNext(std::move(endpoints), index + 1, error, attempt);
    return;
  }
  socket_.async_connect(endpoint, [self = shared_from_this(), endpoints, index, attempt](const std::error_code& error) {
    // An aborted connect means the socket was closed under it, so the remaining endpoints are not
    // tried.
    if (error && error != asio::error::operation_aborted) {
      self->ConnectNext(endpoints, index + 1, error, attempt);
      return;
    }
    self->FinishConnect(attempt, error);
  });
}

void TcpClient::BeginRead(std::span<std::uint8_t> into, ReadDone done) {
  RecursiveMutexLock lock(streamLock_);
  if (IsClosed()) throw std::logic_error("the client is closed");
  if (!Connected()) throw std::logic_error("the client is not connected");
  // Keeps the client, and with it the socket, alive until the read completes, even if its owner
  // lets go.
  auto self = shared_from_this();
  socket_.async_read_some(asio::buffer(into.data(), into.size()),
                          [self, done = std::move(done)](const std::error_code& error, std::size_t n) {
                            done(error, n);
                          });
}

void TcpClient::Send(std::vector<std::uint8_t> frame) {
  RecursiveMutexLock lock(streamLock_);
  if (IsClosed() || !Connected()) throw std::logic_error("the client is not connected");
  // The first test keeps the subtraction from wrapping below zero. With a limit of 100 and 80
  // bytes waiting, a frame of 20 fits (80 > 80 is false) and one of 30 does not (80 > 70). The
  // limit also binds a frame the socket could take at once.
  if (frame.size() > sendQueueLimit_ || queuedBytes_ > sendQueueLimit_ - frame.size()) {
    throw SendQueueFullError("a frame of " + std::to_string(frame.size()) + " bytes does not fit the send queue (" +
                             std::to_string(queuedBytes_) + " bytes waiting, limit " +
                             std::to_string(sendQueueLimit_) + ", --net-max-send-queue)");
  }
  if (frame.empty()) return;
  std::size_t sent = 0;
  // Writing directly while older frames wait would put this one ahead of them, or into the middle
  // of the front one.
  if (sendQueue_.empty()) {
    // Nothing waits: write what the socket takes now, as a blocking write would have.
    const int fd = socket_.native_handle();
    while (sent < frame.size()) {
      // MSG_DONTWAIT makes a full socket buffer return EAGAIN instead of blocking, and
      // MSG_NOSIGNAL turns a lost peer into EPIPE instead of a SIGPIPE, which by default ends the
      // process.
      const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      const int code = n < 0 ? errno : EPIPE;
      if (code == EPIPE || code == ECONNRESET) connected_.store(false, std::memory_order_release);
      throw std::system_error(code, std::system_category(), "send");
    }
    if (sent == frame.size()) return;
  }
  // Only the unwritten part counts: if the socket took 4 bytes of a 10-byte frame, 6 are added
  // here and sendOffset_ starts at 4. The frame itself is queued whole.
  queuedBytes_ += frame.size() - sent;
  const bool first = sendQueue_.empty();
  sendQueue_.push_back(std::move(frame));
  // With older frames waiting, the write completion gets to this one and arms its timer then.
  if (first) {
    sendOffset_ = sent;
    ArmSendTimer();
    StartQueuedWrite();
  }
}

std::size_t TcpClient::QueuedSendBytes() const {
  RecursiveMutexLock lock(streamLock_);
  return queuedBytes_;
}

int TcpClient::SendTimeout() const {
  RecursiveMutexLock lock(streamLock_);
  return sendTimeoutMs_;
}

int TcpClient::ReceiveTimeout() const {
  RecursiveMutexLock lock(streamLock_);
  return receiveTimeoutMs_;
}

bool TcpClient::NoDelay() const {
  RecursiveMutexLock lock(streamLock_);
  return noDelay_;
}

// Checked only by later calls to Send; frames already queued stay, even above a lowered limit.
void TcpClient::SetSendQueueLimit(std::size_t bytes) {
  RecursiveMutexLock lock(streamLock_);
  sendQueueLimit_ = bytes;
}

void TcpClient::SetSendFailed(SendFailed handler) {
  RecursiveMutexLock lock(streamLock_);
  onSendFailed_ = std::move(handler);
}

// Keeps at most one write outstanding, so frames cannot interleave. The buffer points into the
// front frame, which stays in place while Send appends, because push_back on a deque does not move
// existing elements.
void TcpClient::StartQueuedWrite() {
  if (writing_ || sendFailed_ || IsClosed() || sendQueue_.empty()) return;
  const std::vector<std::uint8_t>& front = sendQueue_.front();
  writing_ = true;
  auto self = shared_from_this();
  socket_.async_write_some(
      asio::buffer(front.data() + sendOffset_, front.size() - sendOffset_),
      [self](const std::error_code& error, std::size_t n) {
        SendFailed failed;
        std::string reason;
        {
          RecursiveMutexLock lock(self->streamLock_);
          self->writing_ = false;
          if (self->IsClosed() || self->sendFailed_) return;
          if (error) {
            reason = "send: " + error.message();
            failed = self->FailSend();
          } else {
            // A write may take only part of the frame. With 6 of 10 bytes left and 3 written, the
            // offset goes from 4 to 7, and the call below writes the last 3 before the frame is
            // popped.
            self->sendOffset_ += n;
            self->queuedBytes_ -= n;
            if (self->sendOffset_ == self->sendQueue_.front().size()) {
              self->sendQueue_.pop_front();
              self->sendOffset_ = 0;
              if (self->sendQueue_.empty()) {
                self->sendTimer_.cancel();
              } else {
                self->ArmSendTimer();
              }
            }
            self->StartQueuedWrite();
          }
        }
        // Called after the lock is released, so the handler can take its own locks without holding
        // this one.
        if (failed) failed(reason);
      });
}

// Every frame gets the whole send timeout from the moment its writing begins.
void TcpClient::ArmSendTimer() {
  // Raised even when no timeout is set, so a timer handler left from an earlier frame sees a
  // different number and cannot fail the current one.
  ++frameSerial_;
  if (sendTimeoutMs_ <= 0) {
    sendTimer_.cancel();
    return;
  }
  const std::uint64_t serial = frameSerial_;
  const int timeoutMs = sendTimeoutMs_;
  sendTimer_.expires_after(std::chrono::milliseconds(timeoutMs));
  auto self = shared_from_this();
  sendTimer_.async_wait([self, serial, timeoutMs](const std::error_code& error) {
    if (error) return;  // cancelled: the frame was written, or the client closed
    SendFailed failed;
    std::string reason;
    {
      RecursiveMutexLock lock(self->streamLock_);
      if (self->IsClosed() || self->sendFailed_ || serial != self->frameSerial_ || self->sendQueue_.empty()) return;
      reason = "send timed out after " + std::to_string(timeoutMs) + " ms with " +
               std::to_string(self->sendOffset_) + " of " + std::to_string(self->sendQueue_.front().size()) +
               " bytes of a frame written";
      failed = self->FailSend();
    }
    if (failed) failed(reason);
  });
}

// Clearing connected_ makes later sends throw, and sendFailed_ stops the queue. Taking the handler
// out means a timeout and a write error that arrive together report only once.
TcpClient::SendFailed TcpClient::FailSend() {
  sendFailed_ = true;
  connected_.store(false, std::memory_order_release);
  sendTimer_.cancel();
  return std::exchange(onSendFailed_, nullptr);
}

void TcpClient::Close() {
  RecursiveMutexLock lock(streamLock_);
  // The exchange lets only the first call through. Completions that get the lock afterwards see
  // IsClosed() and leave the cleared queue alone.
  if (closed_.exchange(true)) return;
  connected_.store(false, std::memory_order_release);
  connecting_ = false;
  connectTimer_.cancel();
  if (ConnectDone done = std::exchange(connectDone_, nullptr)) {
    // Never inline: the caller may hold locks the handler takes.
    asio::post(IoPool::Instance().Context(), [done = std::move(done)] { done(asio::error::operation_aborted); });
  }
  sendTimer_.cancel();
  sendQueue_.clear();
  queuedBytes_ = 0;
  sendOffset_ = 0;
  onSendFailed_ = nullptr;
  std::error_code ignored;
  // Shutdown fails on a socket that was not connected; the error is dropped, since the close
  // follows either way.
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

int TcpClient::LocalPort() const {
  RecursiveMutexLock lock(streamLock_);
  if (!Connected()) return 0;
  std::error_code error;
  const auto endpoint = socket_.local_endpoint(error);
  return error ? 0 : endpoint.port();
}
