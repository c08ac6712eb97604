#pragma once
// The script module's shipped form and its Ed25519 signature (OpenSSL EVP).
//
// A packed module is   body || signature (64 bytes) || "SHMSIG01"
// where body is the module text (or precompiled chunk) with its third byte raised by
// MODULE_FIXUP_OFFSET (mod 256), and the signature is over body exactly as shipped.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The one fix-up offset shared by the packer and the entrance.
inline constexpr std::uint8_t MODULE_FIXUP_OFFSET = 0x5A;
inline constexpr std::string_view MODULE_SIGNATURE_TRAILER = "SHMSIG01";
inline constexpr std::size_t MODULE_SIGNATURE_SIZE = 64;

class ModuleSignature {
 public:
  // A new key pair as PEM texts.
  struct KeyPair {
    std::string privatePem, publicPem;
  };
  static KeyPair Generate();

  // body || signature || trailer, signed with the PEM private key.
  static std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& body, const std::string& privatePem);

  // The body of a packed module when its signature verifies against the PEM public key; throws
  // ModuleRejected saying why otherwise.
  static std::vector<std::uint8_t> Verify(const std::vector<std::uint8_t>& packed, const std::string& publicPem);
};

class ModuleRejected : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Applies or undoes the fix-up of the third byte. IndexOutOfRangeError for fewer than three bytes.
void ApplyModuleFixup(std::vector<std::uint8_t>& bytes);
void UndoModuleFixup(std::vector<std::uint8_t>& bytes);
