#pragma once
// The game server of `shell-tool serve --game-port`: on 127.0.0.1, it answers every ReqHeart
// (1009) with a ResHeart (1010) carrying its own clock in nowTime (milliseconds since the Unix
// epoch) and the request's clientTime, echoes every other frame back unchanged, and prints one
// line per frame it gets. A frame with an impossible length ends that connection.
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <memory>
#include <thread>

class ServeLog;

class GameServer {
 public:
  explicit GameServer(ServeLog& log);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Listens on 127.0.0.1:port (0 = any free port) and starts serving on its own thread; the port,
  // or -1 when it cannot listen.
  int Start(int port);

 private:
  class Session;
  void Accept();

  ServeLog& log_;
  asio::io_context context_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
  int nextSession_ = 1;
};
