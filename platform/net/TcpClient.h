#pragma once
// A TCP client on the shared I/O pool: asynchronous connect and read whose completions run on
// pool threads, and blocking writes on the caller's thread with a send timeout built by hand (the
// socket is non-blocking once Asio has used it, so the socket's own timeout would not apply).
//
// Every operation on the socket (starting a read, writing, closing, each connect step) holds the
// stream lock, a reentrant mutex, and checks IsClosed() first; so a closed client starts nothing
// new, and a completion that finds its client closed knows it is stale. Completions keep the
// client alive (they hold a shared pointer), never its owner.
#include <asio/ip/tcp.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <system_error>

class TcpClient : public std::enable_shared_from_this<TcpClient> {
 public:
  using ConnectDone = std::function<void(const std::error_code&)>;
  using ReadDone = std::function<void(const std::error_code&, std::size_t)>;

  // A client with default settings: no timeouts, Nagle on.
  static std::shared_ptr<TcpClient> Create();
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Numbers every client of the process in creation order; a completion compares it with the
  // client its owner holds now.
  std::uint64_t Generation() const { return generation_; }

  // The stream object's lock. Reentrant: a completion may take it again on the same thread.
  std::recursive_mutex& StreamLock() { return streamLock_; }

  void SetSendTimeout(int milliseconds);
  void SetReceiveTimeout(int milliseconds);
  void SetNoDelay(bool on);
  int SendTimeout() const { return sendTimeoutMs_; }
  int ReceiveTimeout() const { return receiveTimeoutMs_; }
  bool NoDelay() const { return noDelay_; }

  // True between a finished connect and Close (or a failed write that lost the connection).
  bool Connected() const { return connected_.load(std::memory_order_acquire); }
  bool IsClosed() const { return closed_.load(std::memory_order_acquire); }

  // Resolves `host` and tries its addresses in order; `done` runs once on a pool thread, with
  // success or the last error. std::invalid_argument for a port outside 0..65535, std::logic_error
  // when already connecting or closed.
  void BeginConnect(const std::string& host, int port, ConnectDone done);

  // Posts one read of up to into.size() bytes; `done` runs on a pool thread (with
  // asio::error::eof when the peer closed). `into` must stay valid until then. Throws
  // std::logic_error when not connected or closed.
  void BeginRead(std::span<std::uint8_t> into, ReadDone done);

  // Writes all of `bytes` before the send timeout runs out (no timeout when it is 0). Throws
  // std::system_error on a socket error or when the time runs out, and std::logic_error when not
  // connected.
  void Write(std::span<const std::uint8_t> bytes);
  // Frames are written whole by Write; there is nothing buffered to flush.
  void Flush() {}

  // Closes the socket; pending operations complete with operation_aborted. Idempotent.
  void Close();

  // The local and remote ports of a connected client (0 when not connected), for logs and tests.
  int LocalPort() const;

 private:
  TcpClient();
  void ConnectNext(std::shared_ptr<asio::ip::tcp::resolver::results_type> endpoints, std::size_t index,
                   std::error_code lastError, ConnectDone done);
  void ApplyOptions(std::error_code& error);

  const std::uint64_t generation_;
  std::recursive_mutex streamLock_;
  asio::ip::tcp::socket socket_;      // stream lock
  asio::ip::tcp::resolver resolver_;  // stream lock
  bool connecting_ = false;           // stream lock
  int sendTimeoutMs_ = 0;
  int receiveTimeoutMs_ = 0;
  bool noDelay_ = false;
  std::atomic<bool> connected_{false};
  std::atomic<bool> closed_{false};
};
