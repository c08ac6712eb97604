/*
 * Runs an asio server whose handlers all execute on one thread, the one Start creates. Accepted
 * sockets become sessions; a session reads chunks, collects them in a buffer, cuts complete frames
 * out of it and queues a reply for writing. Pending handlers hold the shared pointers that keep a
 * session alive, so it goes away once neither a read nor a write is outstanding. Start may succeed
 * only once per object.
 */
#include "tools/GameServer.h"

#include <asio/read.hpp>
#include <asio/write.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "net/CCircularBuffer.h"
#include "net/NetFrame.h"
#include "net/UserheartV2.h"
#include "platform/proto/ProtoError.h"
#include "tools/ServeLog.h"

using asio::ip::tcp;

class GameServer::Session : public std::enable_shared_from_this<GameServer::Session> {
 public:
  Session(tcp::socket socket, ServeLog& log, int number)
      : socket_(std::move(socket)), log_(log), tag_("game #" + std::to_string(number) + ": ") {
    std::error_code ignored;
    // Small replies go out at once instead of waiting to be merged. If the option cannot be set,
    // only latency suffers, so the error is dropped.
    socket_.set_option(tcp::no_delay(true), ignored);
  }

  void Read() {
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(chunk_), [self](const std::error_code& error, std::size_t n) {
      if (error) {
        self->log_.Line(self->tag_ + (error == asio::error::eof ? "closed by the client" : "closed: " + error.message()));
        return;
      }
      // Only the first n bytes belong to this read. An incomplete frame stays in cache_ until
      // later reads complete it.
      self->cache_.Put(std::span<const std::uint8_t>(self->chunk_), 0, static_cast<int>(n));
      try {
        NetFrame::DecodeMessage(self->cache_, NetFrame::DEFAULT_MAX_FRAME,
                                [&self](NetMessage_Byte&& frame) { self->Answer(std::move(frame)); });
      } catch (const FrameLengthError& e) {
        self->log_.Line(self->tag_ + "bad frame, closing: " + e.what());
        std::error_code ignored;
        self->socket_.close(ignored);
        return;
      }
      // The next read starts only after this one's frames are handled, so chunk_ is not
      // overwritten while in use.
      self->Read();
    });
  }

 private:
  void Answer(NetMessage_Byte&& frame) {
    const std::string head = tag_ + "frame " + std::to_string(frame.messageID) + " body " +
                             std::to_string(frame.messageData.size()) + " bytes";
    if (frame.messageID == NetMessageId::ReqHeart) {
      try {
        const UserheartV2::ReqHeart request = UserheartV2::ReqHeart::Parser().ParseFrom(frame.messageData);
        UserheartV2::ResHeart reply;
        reply.SetNowTime(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count());
        reply.SetClientTime(request.ClientTime());
        log_.Line(head + ": ReqHeart clientTime=" + std::to_string(request.ClientTime()) +
                  " -> ResHeart nowTime=" + std::to_string(reply.NowTime()));
        Send(NetFrame::Encode(NetMessageId::ResHeart, &reply));
      } catch (const ProtoError& e) {
        log_.Line(head + ": ReqHeart does not parse (" + std::string(e.what()) + "), not answered");
      }
      return;
    }
    log_.Line(head + " -> echoed");
    Send(NetFrame::Encode(frame.messageID, frame.messageData));
  }

  // One write at a time, in order; all on the server's thread.
  void Send(std::vector<std::uint8_t> frame) {
    outbox_.push_back(std::move(frame));
    // A size of 1 means no write was running. With two replies queued in a row, the first starts
    // writing; the second makes the size 2 and waits until the handler in WriteNext has popped the
    // first.
    if (outbox_.size() == 1) WriteNext();
  }
  void WriteNext() {
    auto self = shared_from_this();
    // The buffer only points at the front element, so the frame has to stay in the queue until the
    // write has completed.
    asio::async_write(socket_, asio::buffer(outbox_.front()), [self](const std::error_code& error, std::size_t) {
      if (error) return;  // the read side reports the closed connection
      self->outbox_.pop_front();
      if (!self->outbox_.empty()) self->WriteNext();
    });
  }

  tcp::socket socket_;
  ServeLog& log_;
  std::string tag_;
  std::array<std::uint8_t, 16384> chunk_{};
  CCircularBuffer<std::uint8_t> cache_{16384, true};
  std::deque<std::vector<std::uint8_t>> outbox_;
};

GameServer::GameServer(ServeLog& log) : log_(log), acceptor_(context_) {}

GameServer::~GameServer() {
  // Makes run() return, without which the join would wait for ever. The thread is not joinable if
  // Start failed or was not called.
  context_.stop();
  if (thread_.joinable()) thread_.join();
}

int GameServer::Start(int port) {
  std::error_code error;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
  acceptor_.open(endpoint.protocol(), error);
  if (!error) acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor_.bind(endpoint, error);
  if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
  if (error) return -1;
  const int bound = acceptor_.local_endpoint().port();
  // A pending accept gives run() work; without it run() would return at once and the thread would
  // end.
  Accept();
  thread_ = std::thread([this] { context_.run(); });
  return bound;
}

void GameServer::Accept() {
  acceptor_.async_accept([this](const std::error_code& error, tcp::socket socket) {
    if (error) return;
    const int number = nextSession_++;
    std::error_code ignored;
    const auto peer = socket.remote_endpoint(ignored);
    log_.Line("game #" + std::to_string(number) + ": connected from port " + std::to_string(peer.port()));
    std::make_shared<Session>(std::move(socket), log_, number)->Read();
    Accept();
  });
}
