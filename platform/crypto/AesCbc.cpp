/*
 * Encrypts and decrypts whole strings through OpenSSL, keeping cipher contexts alive between
 * calls. Both public functions go through Run, which checks the lengths, takes the calling
 * thread's context for that direction, has Begin prepare it, then makes one update and one final
 * call. The fetched ciphers are shared by the process, while contexts and remembered keys belong
 * to one thread and need no lock.
 */
#include "platform/crypto/AesCbc.h"

#include <limits>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/crypto/CryptoError.h"

namespace {

struct CipherFree {
  void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Fetched once per process: an implicit fetch on every initialisation costs more than the
// encryption of a short string.
const EVP_CIPHER* CipherFor(std::size_t keyLength) {
  static const std::unique_ptr<EVP_CIPHER, CipherFree> ciphers[3] = {
      std::unique_ptr<EVP_CIPHER, CipherFree>(EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr)),
      std::unique_ptr<EVP_CIPHER, CipherFree>(EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr)),
      std::unique_ptr<EVP_CIPHER, CipherFree>(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr)),
  };
  // Key lengths 16, 24 and 32 map to index 0, 1 and 2. Run must have checked the length before
  // this, as 40 would give index 3, past the array.
  const EVP_CIPHER* cipher = ciphers[(keyLength - 16) / 8].get();
  if (cipher == nullptr) throw CryptoError("the AES-" + std::to_string(keyLength * 8) + "-CBC cipher is not available");
  return cipher;
}

// One context of one thread, with a copy of the key whose schedule it holds.
class Context {
 public:
  Context() : context_(EVP_CIPHER_CTX_new()) {
    if (!context_) throw CryptoError("cannot create a cipher context");
  }
  ~Context() { OPENSSL_cleanse(key_.data(), key_.size()); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Ready for one operation with this key and vector; the key schedule is only made again when
  // the key differs from the last one.
  EVP_CIPHER_CTX* Begin(bool encrypt, std::string_view key, std::string_view iv) {
    const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.data());
    int ok = 0;
    if (ready_ && key == key_) {
      // A null cipher and key keep those already in the context, so only the vector and the state
      // of the last operation are reset.
      ok = EVP_CipherInit_ex2(context_.get(), nullptr, nullptr, ivBytes, encrypt ? 1 : 0, nullptr);
    } else {
      // Cleared first, so that if CipherFor or the set-up fails, the next call does not take the
      // short path with a half-prepared context.
      ready_ = false;
      // Wiped before the assignment, which may move to a larger buffer and free the old one with
      // the key still in it.
      OPENSSL_cleanse(key_.data(), key_.size());
      key_.assign(key);
      ok = EVP_CipherInit_ex2(context_.get(), CipherFor(key.size()), reinterpret_cast<const unsigned char*>(key.data()),
                              ivBytes, encrypt ? 1 : 0, nullptr);
    }
    if (ok != 1) throw CryptoError("the cipher cannot be set up");
    ready_ = true;
    return context_.get();
  }

  // After a failed operation the context is set up afresh next time.
  void Forget() { ready_ = false; }

 private:
  std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context_;
  std::string key_;
  bool ready_ = false;
};

Context& ThreadContext(bool encrypt) {
  // One context for each direction: the short path in Begin passes no key, so it needs a schedule
  // already made for the same direction.
  thread_local Context encryption;
  thread_local Context decryption;
  return encrypt ? encryption : decryption;
}

void CheckLengths(std::string_view key, std::string_view iv) {
  if (!AesCbc::IsKeyLength(key.size())) {
    throw CryptoError("an AES key has 16, 24 or 32 bytes, not " + std::to_string(key.size()));
  }
  if (iv.size() != AesCbc::BLOCK_SIZE) throw CryptoError("the vector has 16 bytes, not " + std::to_string(iv.size()));
}

std::string Run(bool encrypt, std::string_view in, std::string_view key, std::string_view iv) {
  CheckLengths(key, iv);
  // The EVP calls take and return lengths as int, and the output may be one block longer than the
  // input.
  if (in.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) - AesCbc::BLOCK_SIZE) {
    throw CryptoError("the text is too long for the cipher");
  }
  Context& holder = ThreadContext(encrypt);
  EVP_CIPHER_CTX* context = holder.Begin(encrypt, key, iv);
  // Leaves room for a whole block of padding: 16 bytes of text give 32 bytes of ciphertext. The
  // real length, body plus tail, is set at the end.
  std::string out(in.size() + AesCbc::BLOCK_SIZE, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int body = 0;
  int tail = 0;
  if (EVP_CipherUpdate(context, o, &body, reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(context, o + body, &tail) != 1) {
    holder.Forget();
    throw CryptoError(encrypt ? "encryption failed" : "the ciphertext does not decrypt: bad padding or a wrong key");
  }
  out.resize(static_cast<std::size_t>(body) + static_cast<std::size_t>(tail));
  return out;
}

}  // namespace

std::string AesCbc::Encrypt(std::string_view plain, std::string_view key, std::string_view iv) {
  return Run(true, plain, key, iv);
}

std::string AesCbc::Decrypt(std::string_view cipher, std::string_view key, std::string_view iv) {
  if (cipher.empty() || cipher.size() % BLOCK_SIZE != 0) {
    // Checked ahead of the ciphertext error, so a bad key or vector is reported first, just as it
    // is in Run.
    CheckLengths(key, iv);
    throw CryptoError("a ciphertext has a positive multiple of 16 bytes, not " + std::to_string(cipher.size()));
  }
  return Run(false, cipher, key, iv);
}
