/*
 * Asks for the published digest of each catalog in use that names a hash file, and collects the
 * ids of those to update. The constructor gathers all checks and then starts their requests;
 * Advance is called repeatedly until it returns true. It judges nothing until the whole set has
 * finished, then goes through the checks in order. The first failure ends the job through state_,
 * without a partial list.
 */
#include "platform/assets/CatalogCheckJob.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/assets/AssetSettings.h"
#include "platform/assets/ContentFiles.h"
#include "platform/core/Log.h"
#include "platform/assets/PathRules.h"

CatalogCheckJob::CatalogCheckJob(AssetService& service, std::shared_ptr<State> state)
    : service_(service), state_(std::move(state)) {
  Result<std::optional<CatalogTrust>> trust = CatalogTrust::FromSettings();
  if (!trust) throw std::runtime_error(trust.error());
  trust_ = std::move(trust).value();
  for (const CatalogInUse& entry : service.Catalogs().Catalogs()) {
    const ContentCatalog& steering = CatalogTrust::Steering(entry, trust_.has_value());
    // A catalog that names no hash file has nothing to compare with, so it gets no check.
    if (steering.remoteHash.empty()) continue;
    // With a key the signed hash file beside the hash file is read in its place.
    const std::string hash = trust_ ? CatalogTrust::SignedHashAddressOf(steering.remoteHash) : steering.remoteHash;
    const ResourceLocation location(entry.catalog.id, hash, ResourceLocation::CATALOG_HASH);
    Check check;
    check.catalogId = entry.catalog.id;
    check.inUse = entry.sha256;
    check.address = service.AddressOf(location);
    check.copy.emplace(service.Catalogs().HashCopyPath(entry.catalog.id, trust_.has_value()));
    // Expiry is taken over only when catalogs are signed; without a key `expires` stays empty and
    // the expiry test in Advance never applies.
    if (trust_) {
      check.expires = entry.catalog.ExpiresAt();
      check.expiresText = entry.catalog.expires;
    }
    // An update whose download was cut short (a crash, a quit, a lost network) is not finished:
    // its catalog counts as changed until every bundle it needs is verified in the cache.
    check.unfinished = entry.fromCache && service.MissingBundles(entry) > 0;
    checks_.push_back(std::move(check));
  }
  // Started only once every address is known, so a throwing hook leaves no request behind.
  for (Check& check : checks_) check.request = RequestHashFile(check.address, *check.copy);
}

WebRequest CatalogCheckJob::RequestHashFile(const std::string& address, const ConditionalCopy& copy) {
  WebRequest::Options options;
  options.maxBytes = WebRequest::SMALL_RESPONSE_BYTES;
  options.noCache = true;
  return WebRequest::Get(address, copy.Conditional(options));
}

Result<std::string> CatalogCheckJob::TakeHashFile(const WebRequest& request, ConditionalCopy& copy, const std::string& catalogId,
                                                  const std::optional<CatalogTrust>& trust) {
  if (!request.Error().empty()) return Failure{request.Error()};
  Result<std::string> text = copy.BodyOf(request);
  if (!text) return Failure{text.error()};
  std::string digest;
  if (trust) {
    // A kept signed copy is checked again: a 304 must not stand for a signature nobody verified.
    Result<std::string> read = trust->ReadSignedHash(text.value());
    if (!read) return Failure{read.error()};
    digest = std::move(read).value();
  } else {
    try {
      digest = ReadHashFile(text.value());
    } catch (const std::runtime_error& e) {
      return Failure{e.what()};
    }
  }
  // Reached only after the text gave a digest, so a malformed or unverified answer never replaces
  // the copy that later conditional requests depend on.
  try {
    ContentFiles::EnsureFolder(std::filesystem::path(copy.Path()).parent_path().string());
    copy.Keep(request, text.value(), true);
  } catch (const std::runtime_error& e) {
    Log::Warning("cannot keep the hash file of catalog '" + catalogId + "' for conditional requests: " + e.what());
  }
  return digest;
}

std::string CatalogCheckJob::ReadHashFile(const std::string& text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const auto begin = std::find_if_not(text.begin(), text.end(), space);
  // The backward search stops at `begin`. For text that is all white space both ends meet, and the
  // empty string is then refused as a digest.
  const auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), space).base();
  std::string digest(begin, end);
  if (!PathRules::IsSha256Hex(digest)) throw std::runtime_error("it does not hold a SHA-256 digest (64 hex digits)");
  // Digests are compared as plain text in Advance, so the letters are brought to one case: 'B' is
  // 66, and 66 - 65 + 97 gives 98, 'b'.
  std::transform(digest.begin(), digest.end(), digest.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c); });
  return digest;
}

bool CatalogCheckJob::Advance() {
  // One request still running holds back the verdict on all of them. With no checks at all, the
  // job succeeds on the first call with an empty list.
  for (const Check& check : checks_) {
    if (!check.request.IsDone()) return false;
  }
  std::vector<std::string> changed;
  for (Check& check : checks_) {
    const std::string where = "cannot check catalog '" + check.catalogId + "' for updates: hash file '" + check.address + "': ";
    const Result<std::string> taken = TakeHashFile(check.request, *check.copy, check.catalogId, trust_);
    if (!taken) {
      state_->Fail(where + taken.error());
      return true;
    }
    const std::string& published = taken.value();
    // Recorded before the verdict, so hashes read up to a failing check are remembered even though
    // the job fails.
    service_.RememberRemoteHash(check.catalogId, published);
    // Only an unchanged hash can fail here: a different one means that an update is on offer. The
    // expiry second itself counts as expired, so with an expiry of 1000 the check fails from time
    // 1000 on. This comes before the unfinished test, so an expired catalog fails even when its
    // bundles are incomplete.
    if (published == check.inUse && check.expires && *check.expires <= AssetSettings::UnixTime()) {
      state_->Fail("cannot check catalog '" + check.catalogId + "' for updates: the catalog in use expired at " +
                   check.expiresText + " and the server still publishes it (its content is stale)");
      return true;
    }
    if (published != check.inUse || check.unfinished) changed.push_back(check.catalogId);
  }
  // The list is in place before Succeed reports the end, so whoever reacts to it finds the result.
  state_->result = std::move(changed);
  state_->Succeed();
  return true;
}

// Lets go of the requests but leaves state_ as it is; Abort does this and then settles the state
// too.
void CatalogCheckJob::Cancel() {
  for (Check& check : checks_) check.request.Release();
}

void CatalogCheckJob::Abort() {
  Cancel();
  state_->Abort();
}
