/*
 * Creates Ed25519 key pairs, signs module bytes and checks them again, with keys going in and out
 * as PEM text. Pack appends a signature over the body and then a fixed trailer; Verify looks for
 * the trailer, checks the signature and hands back the body alone. The fix-up functions are
 * separate steps that neither Pack nor Verify calls, so a caller applies the shift before packing
 * and undoes it after verifying. OpenSSL handles sit in unique_ptrs, so a throw frees them too.
 */
#include "platform/script/ModuleSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

#include "platform/core/Errors.h"

namespace {
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct CtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

std::string ToPem(EVP_PKEY* key, bool privateKey) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  const int ok = privateKey ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                            : PEM_write_bio_PUBKEY(bio.get(), key);
  if (ok != 1) throw std::runtime_error("cannot write the key as PEM");
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  // The text belongs to the BIO's own buffer, so it is copied out before the BIO is freed.
  return std::string(data, static_cast<std::size_t>(n));
}

// Null means either text that does not parse or a key of another algorithm, so callers need one
// test for both.
Pkey FromPem(const std::string& pem, bool privateKey) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Pkey key(privateKey ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                      : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}
}  // namespace

ModuleSignature::KeyPair ModuleSignature::Generate() {
  std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
    throw std::runtime_error("cannot generate an Ed25519 key");
  }
  // Ownership is taken before ToPem runs, because ToPem can throw.
  Pkey key(raw);
  return {ToPem(key.get(), true), ToPem(key.get(), false)};
}

std::vector<std::uint8_t> ModuleSignature::Pack(const std::vector<std::uint8_t>& body, const std::string& privatePem) {
  Pkey key = FromPem(privatePem, true);
  if (!key) throw std::runtime_error("the signing key is not an Ed25519 private key in PEM form");
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
  std::vector<std::uint8_t> out(body);
  // Leaves room for the signature behind the body: 100 body bytes grow to 164 here and to 172 with
  // the eight-byte trailer.
  out.resize(body.size() + MODULE_SIGNATURE_SIZE);
  std::size_t length = MODULE_SIGNATURE_SIZE;
  // The digest is null because Ed25519 does its own hashing, and the whole body is signed in one
  // call. `length` goes in as the room available and comes back as the bytes written.
  if (!md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(md.get(), out.data() + body.size(), &length, body.data(), body.size()) != 1 ||
      length != MODULE_SIGNATURE_SIZE) {
    throw std::runtime_error("signing the module failed");
  }
  out.insert(out.end(), MODULE_SIGNATURE_TRAILER.begin(), MODULE_SIGNATURE_TRAILER.end());
  return out;
}

std::vector<std::uint8_t> ModuleSignature::Verify(const std::vector<std::uint8_t>& packed,
                                                  const std::string& publicPem) {
  const std::size_t tail = MODULE_SIGNATURE_SIZE + MODULE_SIGNATURE_TRAILER.size();
  // The size is tested first so the trailer pointer cannot land before the buffer. Exactly 72
  // bytes passes this test and means an empty body.
  if (packed.size() < tail ||
      std::string_view(reinterpret_cast<const char*>(packed.data()) + packed.size() - MODULE_SIGNATURE_TRAILER.size(),
                       MODULE_SIGNATURE_TRAILER.size()) != MODULE_SIGNATURE_TRAILER) {
    throw ModuleRejected("the module is not signed");
  }
  Pkey key = FromPem(publicPem, false);
  if (!key) throw ModuleRejected("the module key is not an Ed25519 public key in PEM form");
  const std::size_t bodySize = packed.size() - tail;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
  if (!md || EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestVerify(md.get(), packed.data() + bodySize, MODULE_SIGNATURE_SIZE, packed.data(), bodySize) != 1) {
    throw ModuleRejected("the module's signature does not verify");
  }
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
