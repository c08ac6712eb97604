/*
 * Decides whether fetched catalog data may be used: signatures are verified with the configured
 * keys, then a parsed catalog is held against this client's channel, the clock and the sequences
 * already seen. The signature checks need an instance that holds keys; the binding checks are
 * static and look at no signature, so a caller verifies the signature first. Refusals are returned
 * as a Failure whose text the caller extends with the address concerned.
 */
#include "platform/assets/CatalogTrust.h"

#include <vector>

#include "platform/assets/AssetSettings.h"
#include "platform/assets/CatalogCheckJob.h"
#include "platform/core/Log.h"

namespace {

std::string ChannelText(const std::string& channel) { return channel.empty() ? "no channel" : "channel '" + channel + "'"; }

}  // namespace

// Success with an empty optional means that no key is set, a Failure that one is set but unusable.
// A caller must tell the two apart, or a broken key would switch the checks off.
Result<std::optional<CatalogTrust>> CatalogTrust::FromSettings() {
  const std::string file = AssetSettings::ContentKeyFile();
  if (file.empty()) return std::optional<CatalogTrust>();
  Result<SigningKeys> keys = SigningKeys::ReadFile(file, "the content key (--content-key)");
  if (!keys) return Failure{keys.error()};
  return std::optional<CatalogTrust>(CatalogTrust(std::move(keys).value()));
}

namespace {

// The address with its path's name changed; the query (a version suffix, say) stays at the end.
std::string WithName(const std::string& address, std::string_view dropped, std::string_view added) {
  // With ".json" dropped and ".sig" added, "a/catalog.json?v=2" splits into "a/catalog.json" and
  // "?v=2" and becomes "a/catalog.sig?v=2"; "a/catalog" lacks the suffix and becomes
  // "a/catalog.sig".
  const std::size_t query = address.find_first_of("?#");
  std::string path = address.substr(0, query);
  const std::string rest = query == std::string::npos ? std::string() : address.substr(query);
  if (!dropped.empty() && path.size() >= dropped.size() &&
      path.compare(path.size() - dropped.size(), dropped.size(), dropped) == 0) {
    path.resize(path.size() - dropped.size());
  }
  return path + std::string(added) + rest;
}

}  // namespace

std::string CatalogTrust::SignatureAddressOf(const std::string& catalogAddress) {
  return WithName(catalogAddress, ".json", ".sig");
}

std::string CatalogTrust::SignedHashAddressOf(const std::string& hashAddress) { return WithName(hashAddress, "", ".signed"); }

std::string CatalogTrust::SignedHashText(const std::string& hashFile, const std::string& signatureText) {
  return hashFile + signatureText;
}

const ContentCatalog& CatalogTrust::Steering(const CatalogInUse& inUse, bool signedCatalogs) {
  return signedCatalogs && inUse.package ? *inUse.package : inUse.catalog;
}

Result<void> CatalogTrust::CheckCatalogSignature(std::string_view bytes, std::string_view signatureText) const {
  return keys_.Check(bytes, signatureText, "the catalog's signature");
}

Result<std::string> CatalogTrust::ReadSignedHash(std::string_view signedHashText) const {
  const std::size_t lineEnd = signedHashText.find('\n');
  if (lineEnd == std::string_view::npos) return Failure{"it does not hold a digest line and a signature"};
  // The line break belongs to the signed bytes, so it stays in this part; leaving it out would
  // make a good signature fail.
  const std::string_view hashText = signedHashText.substr(0, lineEnd + 1);
  const Result<void> signature = keys_.Check(hashText, signedHashText.substr(lineEnd + 1), "the hash file's signature");
  if (!signature) return Failure{signature.error()};
  try {
    return CatalogCheckJob::ReadHashFile(std::string(hashText));
  } catch (const std::runtime_error& e) {
    return Failure{e.what()};
  }
}

Result<void> CatalogTrust::CheckNotExpired(const ContentCatalog& catalog, std::int64_t now) {
  const std::optional<std::int64_t> expires = catalog.ExpiresAt();
  // The expiry second itself counts as expired: with expiry 1000, a clock at 999 passes and one at
  // 1000 does not. A catalog without an expiry passes.
  if (expires && *expires <= now) {
    return Failure{"the catalog expired at " + catalog.expires + " (it is " + ContentCatalog::FormatTime(now) + ")"};
  }
  return {};
}

Result<void> CatalogTrust::CheckFetched(const ContentCatalog& fetched, const std::string& sha256, const CatalogInUse& inUse,
                                        const AcceptedSequences& accepted, std::int64_t now) {
  const std::string& channel = inUse.package ? inUse.package->channel : inUse.catalog.channel;
  if (fetched.channel != channel) {
    return Failure{"the catalog is on " + ChannelText(fetched.channel) + ", this client on " + ChannelText(channel)};
  }
  if (Result<void> fresh = CheckNotExpired(fetched, now); !fresh) return fresh;

  struct Floor {
    std::int64_t sequence;
    std::string sha256;
    std::string what;
  };
  std::vector<Floor> floors;
  if (inUse.package) floors.push_back({inUse.package->sequence, inUse.packageSha256, "the package's catalog"});
  // Sequences are compared within one channel only, so a catalog in use from another channel sets
  // no floor.
  if (inUse.catalog.channel == channel) floors.push_back({inUse.catalog.sequence, inUse.sha256, "the catalog in use"});
  const Result<std::optional<AcceptedSequences::Accepted>> record = accepted.Find(fetched.id, channel);
  if (!record) {
    // The other floors still hold; the record is written again once a catalog passes them.
    Log::Warning("catalog '" + fetched.id + "': " + record.error());
  } else if (record.value()) {
    floors.push_back({record.value()->sequence, record.value()->sha256, "the highest catalog accepted before"});
  }
  // With a floor of 7, sequence 6 is refused, 7 passes only with the same digest, and 8 passes.
  // The first floor that refuses supplies the message.
  for (const Floor& floor : floors) {
    const std::string mine = "its sequence " + std::to_string(fetched.sequence);
    const std::string theirs = std::to_string(floor.sequence) + " of " + floor.what;
    if (fetched.sequence < floor.sequence) return Failure{mine + " is lower than " + theirs + " (an older catalog)"};
    if (fetched.sequence == floor.sequence && sha256 != floor.sha256) {
      return Failure{mine + " is the sequence " + theirs + ", but the bytes differ"};
    }
  }
  return {};
}
