#pragma once
// Ed25519 signatures over whole messages, with keys in PEM form (as `shell-tool keygen` writes
// them), over OpenSSL EVP.
#include <cstddef>
#include <string>
#include <string_view>

class Ed25519 {
 public:
  Ed25519() = delete;

  static constexpr std::size_t SIGNATURE_SIZE = 64;

  struct KeyPair {
    std::string privatePem, publicPem;
  };
  // A new key pair as PEM texts. CryptoError when the library cannot make one.
  static KeyPair Generate();

  // The 64-byte signature of `message`. CryptoError when the key is not an Ed25519 private key.
  static std::string Sign(std::string_view message, const std::string& privatePem);
  // Whether `signature` is a valid signature of `message` by the key. CryptoError when the key is
  // not an Ed25519 public key; a signature of the wrong length does not verify.
  [[nodiscard]] static bool Verify(std::string_view message, std::string_view signature, const std::string& publicPem);
};
