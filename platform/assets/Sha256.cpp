/*
 * Wraps an OpenSSL digest context that is started on construction, fed in pieces and turned into
 * hex at the end. Finishing restarts the context, so one object can hash several inputs in turn.
 * The two static helpers run that cycle on a local object, for a buffer or a file.
 */
#include "platform/assets/Sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/core/UniqueFd.h"

void Sha256::ContextFree::operator()(void* context) const { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context)); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (!context_) throw std::runtime_error("cannot create a SHA-256 digest");
  Reset();
}

void Sha256::Reset() {
  if (EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_.get()), EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("cannot start a SHA-256 digest");
  }
}

void Sha256::Update(const void* data, std::size_t size) {
  // An empty view may carry a null pointer; returning here keeps it from the library and leaves
  // the digest unchanged.
  if (size == 0) return;
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_.get()), data, size) != 1) {
    throw std::runtime_error("SHA-256 digest update failed");
  }
}

std::string Sha256::FinishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_.get()), digest, &length) != 1) {
    throw std::runtime_error("SHA-256 digest failed");
  }
  static const char* const HEX = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xA7 becomes "a7", so 32 bytes give 64 digits.
    hex.push_back(HEX[digest[i] >> 4]);
    hex.push_back(HEX[digest[i] & 0xF]);
  }
  // A finalized context takes no more data until it is initialized again.
  Reset();
  return hex;
}

std::string Sha256::Hex(std::string_view data) {
  Sha256 sha;
  sha.Update(data);
  return sha.FinishHex();
}

std::string Sha256::HexOfFile(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw std::runtime_error("cannot open '" + path + "': " + std::strerror(errno));
  Sha256 sha;
  // Reading in 64 KiB pieces keeps memory use the same for a file of any size.
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      // A signal interrupted the read before any data arrived, so it is simply repeated.
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot read '" + path + "': " + std::strerror(errno));
    }
    sha.Update(buffer, static_cast<std::size_t>(got));
  }
  return sha.FinishHex();
}
