#include "platform/script/ModuleSignature.h"

#include <stdexcept>
#include <string_view>

#include "platform/core/Errors.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Ed25519.h"

static_assert(MODULE_SIGNATURE_SIZE == Ed25519::SIGNATURE_SIZE);

namespace {
std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
}  // namespace

ModuleSignature::KeyPair ModuleSignature::Generate() {
  Ed25519::KeyPair keys = Ed25519::Generate();
  return {std::move(keys.privatePem), std::move(keys.publicPem)};
}

std::vector<std::uint8_t> ModuleSignature::Pack(const std::vector<std::uint8_t>& body, const std::string& privatePem) {
  std::string signature;
  try {
    signature = Ed25519::Sign(Bytes(body.data(), body.size()), privatePem);
  } catch (const CryptoError& e) {
    throw std::runtime_error(std::string("signing the module failed: ") + e.what());
  }
  std::vector<std::uint8_t> out(body);
  out.insert(out.end(), signature.begin(), signature.end());
  out.insert(out.end(), MODULE_SIGNATURE_TRAILER.begin(), MODULE_SIGNATURE_TRAILER.end());
  return out;
}

std::vector<std::uint8_t> ModuleSignature::Verify(const std::vector<std::uint8_t>& packed,
                                                  const std::string& publicPem) {
  const std::size_t tail = MODULE_SIGNATURE_SIZE + MODULE_SIGNATURE_TRAILER.size();
  if (packed.size() < tail ||
      Bytes(packed.data() + packed.size() - MODULE_SIGNATURE_TRAILER.size(), MODULE_SIGNATURE_TRAILER.size()) !=
          MODULE_SIGNATURE_TRAILER) {
    throw ModuleRejected("the module is not signed");
  }
  const std::size_t bodySize = packed.size() - tail;
  bool verified = false;
  try {
    verified = Ed25519::Verify(Bytes(packed.data(), bodySize), Bytes(packed.data() + bodySize, MODULE_SIGNATURE_SIZE),
                               publicPem);
  } catch (const CryptoError&) {
    throw ModuleRejected("the module key is not an Ed25519 public key in PEM form");
  }
  if (!verified) throw ModuleRejected("the module's signature does not verify");
  return std::vector<std::uint8_t>(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(bodySize));
}

void ApplyModuleFixup(std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 3) throw IndexOutOfRangeError("the module has " + std::to_string(bytes.size()) + " bytes: index 2 is out of range");
  // The cast wraps modulo 256: 0xC0 + 0x5A is 0x11A and is stored as 0x1A. UndoModuleFixup takes
  // 0x1A back to 0xC0.
  bytes[2] = static_cast<std::uint8_t>(bytes[2] + MODULE_FIXUP_OFFSET);
}

void UndoModuleFixup(std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 3) throw IndexOutOfRangeError("the module has " + std::to_string(bytes.size()) + " bytes: index 2 is out of range");
  bytes[2] = static_cast<std::uint8_t>(bytes[2] - MODULE_FIXUP_OFFSET);
}
