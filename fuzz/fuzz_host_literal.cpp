// Any bytes as the host a script passes to Connect: NameLookup::Literal never throws, and what it
// takes for an address is one: its text parses back to the same address, an IPv6 one also in
// brackets, and no host holding a NUL byte is ever taken.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/net/NameLookup.h"

namespace {
void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_host_literal: %s\n", what);
    std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string host(reinterpret_cast<const char*>(data), size);
  const auto address = NameLookup::Literal(host);
  if (!address) return 0;
  Require(host.find('\0') == std::string::npos, "a host with a NUL byte was taken for an address");
  const std::string text = address->to_string();
  const auto again = NameLookup::Literal(text);
  Require(again && *again == *address, "an address does not parse back from its own text");
  if (address->is_v6()) {
    const auto bracketed = NameLookup::Literal("[" + text + "]");
    Require(bracketed && *bracketed == *address, "an IPv6 address is not taken in brackets");
  } else {
    Require(!NameLookup::Literal("[" + text + "]"), "an IPv4 address was taken in brackets");
  }
  return 0;
}
