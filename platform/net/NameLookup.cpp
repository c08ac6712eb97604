/*
 * Tells literal addresses from names and resolves names to TCP endpoints through a replaceable
 * lookup function. Literal only parses text, so a caller can try it first and call Start just for
 * names. Start copies the current function under a lock, runs it on a detached thread and passes
 * the outcome to the callback there. With no replacement set, it runs System, which wraps
 * getaddrinfo.
 */
#include "platform/net/NameLookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <asio/error.hpp>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "platform/core/Mutex.h"

namespace {

Mutex& FunctionLock() {
  static Mutex lock;
  return lock;
}

// Under FunctionLock(); empty means the system's resolver.
NameLookup::Function& CurrentFunction() {
  static NameLookup::Function function;
  return function;
}

std::error_code LookupError(int code) {
  switch (code) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
      return asio::error::host_not_found;
    case EAI_AGAIN:
      return asio::error::host_not_found_try_again;
    case EAI_SYSTEM:
      // System zeroes errno before the call, so a value left by earlier work is not reported here;
      // if errno is still 0, EIO keeps the failure from reading as success.
      return std::error_code(errno != 0 ? errno : EIO, std::system_category());
    default:
      return std::error_code(code, asio::error::get_addrinfo_category());
  }
}

}  // namespace

std::optional<asio::ip::address> NameLookup::Literal(std::string_view host) {
  std::string_view text = host;
  // The parser reads up to the first NUL: "127.0.0.1\0junk" is no address.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const bool bracketed = text.size() >= 2 && text.front() == '[' && text.back() == ']';
  // "[::1]" has 5 characters, so substr(1, 3) leaves "::1".
  if (bracketed) text = text.substr(1, text.size() - 2);
  std::error_code error;
  const asio::ip::address address = asio::ip::make_address(std::string(text), error);
  if (error) return std::nullopt;
  // Brackets belong to IPv6 only: "[1.2.3.4]" is no address.
  if (bracketed && !address.is_v6()) return std::nullopt;
  return address;
}

void NameLookup::Start(const std::string& host, std::uint16_t port, Done done) {
  // Copied under the lock and called outside it, so a slow lookup blocks neither Replace nor other
  // lookups.
  Function function;
  {
    MutexLock lock(FunctionLock());
    function = CurrentFunction();
  }
  if (!function) function = &NameLookup::System;
  // The thread owns everything it touches; nobody waits for it.
  std::thread([host, port, function = std::move(function), done = std::move(done)] {
    std::error_code error;
    Endpoints endpoints = function(host, port, error);
    // The callback gets either an error or at least one endpoint.
    if (!error && endpoints.empty()) error = asio::error::host_not_found;
    done(error, std::move(endpoints));
  }).detach();
}

NameLookup::Endpoints NameLookup::System(const std::string& host, std::uint16_t port, std::error_code& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  errno = 0;
  const int code = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (code != 0) {
    error = LookupError(code);
    return {};
  }
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
  Endpoints endpoints;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
    asio::ip::tcp::endpoint endpoint;
    // An address too long for the endpoint's storage is skipped, so the copy below stays within
    // it.
    if (entry->ai_addrlen > endpoint.capacity()) continue;
    std::memcpy(endpoint.data(), entry->ai_addr, entry->ai_addrlen);
    endpoint.resize(entry->ai_addrlen);
    endpoints.push_back(endpoint);
  }
  error.clear();
  return endpoints;
}

NameLookup::Function NameLookup::Replace(Function function) {
  MutexLock lock(FunctionLock());
  return std::exchange(CurrentFunction(), std::move(function));
}
