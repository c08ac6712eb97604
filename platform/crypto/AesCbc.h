#pragma once
// AES (128-bit block) in CBC mode with PKCS #7 padding, over OpenSSL's EVP. The key length picks
// the variant: 16, 24 or 32 bytes give AES-128, AES-192 or AES-256. The vector is 16 bytes.
//
// Safe from any thread. Each thread keeps one encryption and one decryption context and the key
// schedule of the last key it used, so repeated calls with the same key only reset the vector.
#include <cstddef>
#include <string>
#include <string_view>

class AesCbc {
 public:
  static constexpr std::size_t BLOCK_SIZE = 16;

  static bool IsKeyLength(std::size_t bytes) { return bytes == 16 || bytes == 24 || bytes == 32; }

  // The ciphertext with the final padded block: 16 * (n / 16 + 1) bytes for n bytes.
  // CryptoError for a key or vector of a bad length.
  static std::string Encrypt(std::string_view plain, std::string_view key, std::string_view iv);
  // The plaintext, padding removed. CryptoError for a bad key or vector length, a ciphertext that
  // is empty or not a multiple of 16 bytes, or padding that does not check out after decryption
  // (which is what a wrong key usually leaves).
  static std::string Decrypt(std::string_view cipher, std::string_view key, std::string_view iv);
};
