#pragma once
#include <stdexcept>

// A cipher or encoding operation that cannot be done: a key or vector of the wrong length, text
// that is not Base64, a ciphertext that does not decrypt. The text says why, never with key bytes.
class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
