// Feeds arbitrary bytes to the readers of the signed records a shell with a content key or a
// version-list key takes from the network or its data folder: the accepted-sequence record, key
// lists, signed hash files, signed version lists, and the catalog fields that bind a catalog to a
// client. The first byte picks the reader. A refusal (a failed Result, CatalogError) is the
// documented outcome; any other exception, a crash, or an accepted record that breaks its
// reader's promises is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "flow/VersionListSignature.h"
#include "platform/assets/AcceptedSequences.h"
#include "platform/assets/CatalogError.h"
#include "platform/assets/CatalogTrust.h"
#include "platform/assets/ContentCatalog.h"
#include "platform/assets/SigningKeys.h"

namespace {

// The public half of a key pair made for these seeds (the private half was not kept): seeds
// signed with it reach the paths past a good signature.
constexpr std::string_view SEED_KEY =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAXTOu1TJtgftgkWF+kHcF3sEAzNtv9tVUdkrWkUHf2L0=\n"
    "-----END PUBLIC KEY-----\n";

const SigningKeys& Keys() {
  static const SigningKeys keys = SigningKeys::FromPem(SEED_KEY, "the seed key").value();
  return keys;
}

void Sequences(const std::string& text) {
  const Result<std::vector<AcceptedSequences::Accepted>> parsed = AcceptedSequences::Parse(text);
  if (!parsed) return;
  // What was read writes back to a record that reads as the same.
  const std::string written = AcceptedSequences::Write(parsed.value());
  const Result<std::vector<AcceptedSequences::Accepted>> again = AcceptedSequences::Parse(written);
  if (!again || AcceptedSequences::Write(again.value()) != written) std::abort();
}

void KeyList(const std::string& text) {
  const Result<SigningKeys> keys = SigningKeys::FromPem(text, "the key");
  if (keys && (keys.value().Count() == 0 || keys.value().Count() > 16)) std::abort();
}

void SignedHash(const std::string& text) {
  const CatalogTrust trust(Keys());
  const Result<std::string> digest = trust.ReadSignedHash(text);
  if (digest && digest.value().size() != 64) std::abort();
}

void VersionList(const std::string& text) {
  const Result<std::string> plain = VersionListSignature::Verify(text, Keys());
  // Only the signature member is taken out.
  if (plain && plain.value().size() >= text.size()) std::abort();
}

// A fetched catalog against a client on channel "live" at sequence 5.
void Binding(const std::string& text) {
  ContentCatalog fetched;
  try {
    fetched = ContentCatalog::Parse(text);
  } catch (const CatalogError&) {
    return;
  }
  CatalogInUse inUse;
  auto package = std::make_shared<ContentCatalog>();
  package->id = fetched.id;
  package->sequence = 5;
  package->channel = "live";
  inUse.package = package;
  inUse.packageSha256 = std::string(64, 'a');
  inUse.catalog = *package;
  inUse.sha256 = inUse.packageSha256;
  const AcceptedSequences none("/nonexistent/fuzz-signed-records");
  const std::int64_t now = 1893456000;
  const Result<void> bound = CatalogTrust::CheckFetched(fetched, std::string(64, 'b'), inUse, none, now);
  if (bound && (fetched.channel != "live" || fetched.sequence <= 5)) std::abort();
  if (bound && fetched.ExpiresAt() && *fetched.ExpiresAt() <= now) std::abort();
  if (!fetched.expires.empty() && ContentCatalog::FormatTime(*fetched.ExpiresAt()) != fetched.expires) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: Sequences(text); break;
    case 1: KeyList(text); break;
    case 2: SignedHash(text); break;
    case 3: VersionList(text); break;
    default: Binding(text); break;
  }
  return 0;
}
