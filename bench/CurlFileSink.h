#pragma once
// The honest baseline's write callback for curl: every received piece written to a file and hashed
// as it arrives, shared by the download and patch benchmarks.
#include <cstddef>
#include <string_view>

#include "platform/assets/Sha256.h"
#include "platform/core/FileIo.h"

namespace bench {

struct CurlFileSink {
  int fd = -1;
  Sha256 sha;
  bool failed = false;
};

// A CURLOPT_WRITEFUNCTION; `user` is a CurlFileSink. A failed write stops the transfer.
inline std::size_t WriteAndHash(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<CurlFileSink*>(user);
  const std::size_t n = size * count;
  if (!FileIo::WriteAll(sink.fd, std::string_view(data, n))) {
    sink.failed = true;
    return 0;
  }
  sink.sha.Update(data, n);
  return n;
}

}  // namespace bench
