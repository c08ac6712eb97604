#pragma once
// Turns a host and port into the endpoints a connect tries. A literal address (IPv4, IPv6, IPv6
// in brackets) needs no lookup. A name is looked up on a detached thread of its own: getaddrinfo
// cannot be cancelled, so a lookup that hangs must hold up nothing, neither another connect
// (every lookup has its own thread) nor the exit (nobody joins it). The caller's callback gets
// the result whenever it comes and drops it when the connect it was for is over.
#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class NameLookup {
 public:
  using Endpoints = std::vector<asio::ip::tcp::endpoint>;
  // Blocking: the endpoints of `host` for `port`, or an error (runs on the lookup's thread).
  using Function = std::function<Endpoints(const std::string& host, std::uint16_t port, std::error_code& error)>;
  using Done = std::function<void(const std::error_code& error, Endpoints endpoints)>;

  // The address `host` spells (an IPv6 one may stand in brackets); none for a name.
  static std::optional<asio::ip::address> Literal(std::string_view host);

  // Runs the lookup function on a new detached thread; `done` runs there, once, with its result.
  // std::system_error when no thread can be started (then `done` never runs).
  static void Start(const std::string& host, std::uint16_t port, Done done);

  // The system's resolver: getaddrinfo for TCP with a numeric service.
  static Endpoints System(const std::string& host, std::uint16_t port, std::error_code& error);

  // Replaces the function later lookups run and returns the one it replaced; an empty function
  // puts the system's back. Lookups already running keep theirs.
  static Function Replace(Function function);
};
