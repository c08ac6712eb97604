/*
 * Turns catalog JSON into a ContentCatalog and back, and holds the rules a catalog must meet.
 * Parse settles the form of the document, that is, which fields exist and of what kind, and then
 * calls Check, which judges the values and how locations refer to each other; ToJson runs the same
 * Check before it writes. Violations leave as CatalogError through Refuse, with a message that
 * names the location and field. Expiry times are converted by calendar arithmetic in this code,
 * without the platform's time functions.
 */
#include "platform/assets/ContentCatalog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/assets/CatalogError.h"
#include "platform/assets/PathRules.h"
#include "platform/assets/ResourceLocation.h"
#include "platform/core/JsonValue.h"

namespace {

std::string Quoted(const std::string& text) {
  // Names in messages: a hostile catalog must not be able to forge lines in the log.
  std::string out = "\"";
  // At most 120 bytes are shown, which bounds the length of a message. A line feed comes out as
  // \x0a and a quote as \x22, so the name cannot end its own quotes.
  for (char c : text.substr(0, 120)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '"' || c == '\\') {
      static const char* const HEX = "0123456789abcdef";
      out += "\\x";
      out += HEX[u >> 4];
      out += HEX[u & 0xF];
    } else {
      out += c;
    }
  }
  if (text.size() > 120) out += "...";
  return out + "\"";
}

// The noreturn promise is relied on: callers use a pointer right after refusing null, and ToJson
// ends in a call to this without a return.
[[noreturn]] void Refuse(const std::string& message) { throw CatalogError("content catalog: " + message); }

// The reference points into `object`, so it must not outlive the parsed document. A field that is
// present but null is refused for its kind, not as missing.
const JsonValue& Required(const JsonValue& object, const char* field, JsonValue::Kind kind, const std::string& where) {
  const JsonValue* value = object.Find(field);
  if (value == nullptr) Refuse(where + "\"" + field + "\" is missing");
  if (value->GetKind() != kind) {
    Refuse(where + "\"" + field + "\" must be " + JsonValue::KindName(kind) + ", not " + value->Describe());
  }
  return *value;
}

std::string RequiredString(const JsonValue& object, const char* field, const std::string& where) {
  return Required(object, field, JsonValue::Kind::String, where).AsString();
}

// Absent and null both give an empty string, and so does "". Empty therefore means "not given" in
// the checks and in ToJson.
std::string OptionalString(const JsonValue& object, const char* field, const std::string& where) {
  const JsonValue* value = object.Find(field);
  if (value == nullptr || value->IsNull()) return {};
  if (!value->IsString()) Refuse(where + "\"" + field + "\" must be a string, not " + value->Describe());
  return value->AsString();
}

// `required` matters only for an absent field: an explicit null is refused either way, because it
// is no list. An empty list is accepted here; Check decides whether it may be empty.
std::vector<std::string> StringList(const JsonValue& object, const char* field, bool required, const std::string& where) {
  std::vector<std::string> out;
  const JsonValue* value = object.Find(field);
  if (value == nullptr) {
    if (required) Refuse(where + "\"" + field + "\" is missing");
    return out;
  }
  if (!value->IsList()) Refuse(where + "\"" + field + "\" must be a list, not " + value->Describe());
  for (std::size_t i = 0; i < value->Size(); ++i) {
    const JsonValue& element = value->At(i);
    if (!element.IsString()) {
      Refuse(where + "\"" + field + "\" element " + std::to_string(i) + " must be a string, not " + element.Describe());
    }
    out.push_back(element.AsString());
  }
  return out;
}

std::string Lower(std::string text) {
  // Only ASCII letters change, whatever the locale. Digests are compared as text, so "AB" and "ab"
  // have to become the same.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

// The index comes first because a primary key may be empty or used twice, while the index still
// finds the location.
std::string Where(std::size_t index, const CatalogEntry& entry) {
  std::string where = "location " + std::to_string(index);
  if (!entry.primaryKey.empty()) where += " (" + Quoted(entry.primaryKey) + ")";
  return where + ": ";
}

// For names under the strict rules of PathRules; CheckText is the looser test, for text that only
// has to be non-empty and free of NUL bytes.
void CheckName(const std::string& name, const std::string& what, const std::string& where) {
  const Result<void> safe = PathRules::CheckSafeName(name);
  if (!safe) Refuse(where + what + " " + Quoted(name) + " " + safe.error());
}

void CheckText(const std::string& text, const std::string& what, const std::string& where) {
  if (text.empty()) Refuse(where + what + " is empty");
  if (text.find('\0') != std::string::npos) Refuse(where + what + " " + Quoted(text) + " contains a NUL byte");
}

}  // namespace

// Throws CatalogError for any refusal and never returns a partly filled catalog. Values are
// collected first and judged at the end by Check.
ContentCatalog ContentCatalog::Parse(std::string_view json) {
  JsonValue root;
  try {
    root = JsonValue::Parse(json);
  } catch (const FormatError& e) {
    Refuse(std::string("not JSON: ") + e.what());
  }
  if (!root.IsDictionary()) Refuse("the document must be a JSON object, not " + root.Describe());

  // Tested before the other fields, so a document of another format is refused for its format and
  // not for some field it lacks.
  const JsonValue& format = Required(root, "format", JsonValue::Kind::Integer, "");
  if (format.AsInteger() != FORMAT) {
    Refuse("format " + std::to_string(format.AsInteger()) + " is not supported (this shell reads format " +
           std::to_string(FORMAT) + ")");
  }
  ContentCatalog catalog;
  catalog.id = RequiredString(root, "catalogId", "");
  catalog.remoteCatalog = OptionalString(root, "remoteCatalog", "");
  catalog.remoteHash = OptionalString(root, "remoteHash", "");
  // Absent or null leaves the member at its initial value. The range is left to Check, so a
  // negative number passes this point.
  if (const JsonValue* sequence = root.Find("sequence"); sequence != nullptr && !sequence->IsNull()) {
    if (sequence->GetKind() != JsonValue::Kind::Integer) {
      Refuse("\"sequence\" must be " + std::string(JsonValue::KindName(JsonValue::Kind::Integer)) + ", not " + sequence->Describe());
    }
    catalog.sequence = sequence->AsInteger();
  }
  catalog.channel = OptionalString(root, "channel", "");
  catalog.expires = OptionalString(root, "expires", "");

  const JsonValue& locations = Required(root, "locations", JsonValue::Kind::List, "");
  for (std::size_t i = 0; i < locations.Size(); ++i) {
    const JsonValue& item = locations.At(i);
    // Only the index can be named here, as the primary key has not been read yet.
    const std::string where = "location " + std::to_string(i) + ": ";
    if (!item.IsDictionary()) Refuse(where + "must be an object, not " + item.Describe());
    CatalogEntry entry;
    entry.provider = RequiredString(item, "provider", where);
    entry.primaryKey = RequiredString(item, "primaryKey", where);
    entry.keys = StringList(item, "keys", true, where);
    entry.internalId = RequiredString(item, "internalId", where);
    // Read for bundles as well, so that Check can refuse a bundle that lists some.
    entry.dependencies = StringList(item, "dependencies", false, where);
    // The fields below are read for bundles only; on another provider they are ignored unread. An
    // unknown provider also gets through here and is refused in Check.
    if (entry.provider == ResourceLocation::BUNDLE) {
      entry.bundleName = RequiredString(item, "bundleName", where);
      entry.size = Required(item, "size", JsonValue::Kind::Integer, where).AsInteger();
      entry.sha256 = Lower(RequiredString(item, "sha256", where));
      if (const JsonValue* patches = item.Find("patches"); patches != nullptr && !patches->IsNull()) {
        if (!patches->IsList()) Refuse(where + "\"patches\" must be a list, not " + patches->Describe());
        for (std::size_t p = 0; p < patches->Size(); ++p) {
          const JsonValue& one = patches->At(p);
          // Prefixes add up, so an error in the second patch of the first location starts with
          // "location 0: patch 1: ".
          const std::string at = where + "patch " + std::to_string(p) + ": ";
          if (!one.IsDictionary()) Refuse(at + "must be an object, not " + one.Describe());
          CatalogPatch patch;
          patch.fromSha256 = Lower(RequiredString(one, "fromSha256", at));
          patch.fromSize = Required(one, "fromSize", JsonValue::Kind::Integer, at).AsInteger();
          patch.size = Required(one, "size", JsonValue::Kind::Integer, at).AsInteger();
          patch.sha256 = Lower(RequiredString(one, "sha256", at));
          patch.internalId = RequiredString(one, "internalId", at);
          entry.patches.push_back(std::move(patch));
        }
      }
    }
    catalog.locations.push_back(std::move(entry));
  }
  // Nothing is returned without passing this, so users of a parsed catalog can count on its rules,
  // such as dependencies that resolve to bundles.
  catalog.Check();
  return catalog;
}

// Changes nothing and throws at the first rule broken. It can be run on a catalog built in code as
// well as on a parsed one, which is why it does not rely on what Parse has tested.
void ContentCatalog::Check() const {
  CheckName(id, "catalog id", "");
  // An update needs both addresses: the hash file says which bytes the catalog must have.
  // Comparing the two empty() results refuses exactly the cases where one is given alone.
  if (remoteCatalog.empty() != remoteHash.empty()) {
    Refuse("\"remoteCatalog\" and \"remoteHash\" must be given together");
  }
  if (!remoteCatalog.empty() && !PathRules::IsRemoteAddress(remoteCatalog)) {
    Refuse("\"remoteCatalog\" " + Quoted(remoteCatalog) + " is not an http or https address");
  }
  if (!remoteHash.empty() && !PathRules::IsRemoteAddress(remoteHash)) {
    Refuse("\"remoteHash\" " + Quoted(remoteHash) + " is not an http or https address");
  }

  if (sequence < 0 || sequence > MAX_SEQUENCE) Refuse("\"sequence\" " + std::to_string(sequence) + " is not from 0 to 2^53");
  if (!channel.empty() && !IsChannelName(channel)) {
    Refuse("\"channel\" " + Quoted(channel) + " must be 1 to 64 letters, digits, '-', '_', '.' or '~'");
  }
  // Tested here so that ExpiresAt cannot yield "no expiry" for a catalog that states an unreadable
  // one.
  if (!expires.empty() && !ParseTime(expires)) {
    Refuse("\"expires\" " + Quoted(expires) + " is not a UTC time of the form YYYY-MM-DDTHH:MM:SSZ");
  }

  // Holds pointers into `locations`, which stay valid because this method does not change the
  // list.
  std::unordered_map<std::string, const CatalogEntry*> byPrimaryKey;
  for (std::size_t i = 0; i < locations.size(); ++i) {
    const CatalogEntry& entry = locations[i];
    const std::string where = Where(i, entry);
    if (entry.keys.empty()) Refuse(where + "\"keys\" must name at least one key");
    for (const std::string& key : entry.keys) CheckText(key, "key", where);
    CheckText(entry.internalId, "internal id", where);
    if (entry.provider == ResourceLocation::BUNDLE) {
      CheckName(entry.primaryKey, "primary key", where);
      CheckName(entry.bundleName, "bundle name", where);
      if (!PathRules::IsSha256Hex(entry.sha256)) {
        Refuse(where + "\"sha256\" " + Quoted(entry.sha256) + " is not 64 hexadecimal digits");
      }
      if (entry.size < 0) Refuse(where + "\"size\" must not be negative");
      // Sizes travel as JSON numbers and as floating point in the progress display: beyond 2^53
      // they are no longer exact, and sums of them could wrap.
      if (entry.size > ContentCatalog::MAX_BUNDLE_SIZE) Refuse(where + "\"size\" " + std::to_string(entry.size) + " is larger than 2^53");
      // A bundle may lie at a remote address or under a relative path; the path must consist of
      // safe names so that it cannot lead out of its folder. Patches, further down, may only be
      // remote.
      if (!PathRules::IsRemoteAddress(entry.internalId) && !PathRules::IsSafeRelativePath(entry.internalId)) {
        Refuse(where + "internal id " + Quoted(entry.internalId) +
               " must be an http or https address or a relative path of safe names");
      }
      if (!entry.dependencies.empty()) Refuse(where + "a bundle lists no dependencies");
      for (std::size_t p = 0; p < entry.patches.size(); ++p) {
        const CatalogPatch& patch = entry.patches[p];
        const std::string at = where + "patch " + std::to_string(p) + ": ";
        if (!PathRules::IsSha256Hex(patch.fromSha256)) {
          Refuse(at + "\"fromSha256\" " + Quoted(patch.fromSha256) + " is not 64 hexadecimal digits");
        }
        if (!PathRules::IsSha256Hex(patch.sha256)) {
          Refuse(at + "\"sha256\" " + Quoted(patch.sha256) + " is not 64 hexadecimal digits");
        }
        // Both digests must be in the same case for this comparison; Parse has lowered them.
        if (patch.fromSha256 == entry.sha256) Refuse(at + "a patch cannot start from the bundle itself");
        if (patch.fromSize < 0 || patch.size < 0) Refuse(at + "sizes must not be negative");
        if (patch.fromSize > ContentCatalog::MAX_BUNDLE_SIZE || patch.size > ContentCatalog::MAX_BUNDLE_SIZE) {
          Refuse(at + "sizes must not be larger than 2^53");
        }
        if (!PathRules::IsRemoteAddress(patch.internalId)) {
          Refuse(at + "internal id " + Quoted(patch.internalId) + " must be an http or https address");
        }
      }
    } else if (entry.provider == ResourceLocation::ASSET_IN_BUNDLE) {
      CheckText(entry.primaryKey, "primary key", where);
      if (entry.dependencies.empty()) Refuse(where + "an asset must list the bundle that holds it");
    } else {
      Refuse(where + "unknown provider " + Quoted(entry.provider) + " (\"bundle\" or \"asset in bundle\")");
    }
    // emplace leaves the first entry in place and reports false for a repeat. Bundles and assets
    // share one set of primary keys, as a dependency is looked up by that key alone.
    if (!byPrimaryKey.emplace(entry.primaryKey, &entry).second) {
      Refuse(where + "primary key " + Quoted(entry.primaryKey) + " is used twice");
    }
  }
  // A second pass, because an asset may come before its bundle: location 0 can depend on a bundle
  // at location 5. An asset that names another asset is refused too, since the target must be a
  // bundle.
  for (std::size_t i = 0; i < locations.size(); ++i) {
    const CatalogEntry& entry = locations[i];
    for (const std::string& dependency : entry.dependencies) {
      const auto it = byPrimaryKey.find(dependency);
      if (it == byPrimaryKey.end() || it->second->provider != ResourceLocation::BUNDLE) {
        Refuse(Where(i, entry) + "dependency " + Quoted(dependency) + " is not a bundle of this catalog");
      }
    }
  }
}

std::string ContentCatalog::ToJson() const {
  // Done first, so nothing is written that Parse would refuse for its values.
  Check();
  // The ordered type keeps fields in the order they are added, which gives equal catalogs equal
  // bytes. Reordering the assignments below changes the output and with it the document's digest.
  nlohmann::ordered_json root;
  root["format"] = FORMAT;
  root["catalogId"] = id;
  // Testing one address is enough, since Check has made sure that both are given or neither.
  if (!remoteCatalog.empty()) {
    root["remoteCatalog"] = remoteCatalog;
    root["remoteHash"] = remoteHash;
  }
  // Zero and empty values are left out, and Parse takes an absent channel or expiry as empty.
  if (sequence != 0) root["sequence"] = sequence;
  if (!channel.empty()) root["channel"] = channel;
  if (!expires.empty()) root["expires"] = expires;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const CatalogEntry& entry : locations) {
    nlohmann::ordered_json item;
    item["provider"] = entry.provider;
    item["primaryKey"] = entry.primaryKey;
    item["keys"] = entry.keys;
    item["internalId"] = entry.internalId;
    if (entry.provider == ResourceLocation::BUNDLE) {
      item["bundleName"] = entry.bundleName;
      item["size"] = entry.size;
      item["sha256"] = entry.sha256;
      if (!entry.patches.empty()) {
        nlohmann::ordered_json patches = nlohmann::ordered_json::array();
        for (const CatalogPatch& patch : entry.patches) {
          nlohmann::ordered_json one;
          one["fromSha256"] = patch.fromSha256;
          one["fromSize"] = patch.fromSize;
          one["size"] = patch.size;
          one["sha256"] = patch.sha256;
          one["internalId"] = patch.internalId;
          patches.push_back(std::move(one));
        }
        item["patches"] = std::move(patches);
      }
    } else {
      // Written for assets only: Check allows no dependencies on a bundle, so leaving them out
      // there loses nothing.
      item["dependencies"] = entry.dependencies;
    }
    list.push_back(std::move(item));
  }
  root["locations"] = std::move(list);
  try {
    // dump throws when a string is not valid UTF-8; the handler turns that into the CatalogError
    // callers expect.
    return root.dump(2) + "\n";
  } catch (const nlohmann::json::exception& e) {
    Refuse(std::string("cannot be written: ") + e.what());
  }
}

std::optional<std::int64_t> ContentCatalog::ExpiresAt() const {
  if (expires.empty()) return std::nullopt;
  return ParseTime(expires);
}

// Works on bytes and allows ASCII only, so an accented letter is refused whatever the locale.
bool ContentCatalog::IsChannelName(std::string_view name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
  });
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, in 64-bit arithmetic so that
// no platform's time_t width matters.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Years are counted from March, which puts the leap day at the end: January and February belong
  // to the year before. The division by 400 below rounds down only for years from 0 on; ParseTime
  // passes none before 1970.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = year / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // March is month 0 and February month 11. (153 * m + 2) / 5 is the number of days before month
  // m: 0 for March, 31 for April, 61 for May.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 2024-03-01 the era is 5 and the day in it 8766, so 730485 + 8766 - 719468 = 19783.
  return era * 146097 + dayOfEra - 719468;
}

// 2024 and 2000 are leap years, 2023 and 2100 are not.
bool LeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::optional<std::int64_t> ContentCatalog::ParseTime(std::string_view text) {
  constexpr std::string_view PATTERN = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != PATTERN.size()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A 'd' in the pattern asks for a digit and any other character for itself, so lower-case "t"
    // or "z", fractions of a second and offsets are refused.
    if (PATTERN[i] == 'd' ? !digit : text[i] != PATTERN[i]) return std::nullopt;
  }
  // Needs no checks of its own: the loop above has proved that these positions hold digits.
  const auto number = [&text](std::size_t at, std::size_t length) {
    std::int64_t value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const std::int64_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const std::int64_t hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  static constexpr std::int64_t DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be in range before it is used as an index into DAYS on the next line.
  if (year < 1970 || month < 1 || month > 12 || day < 1) return std::nullopt;
  // 2024-02-29 passes with 28 + 1 days; 2023-02-29 does not.
  if (day > DAYS[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0)) return std::nullopt;
  // A leap second, written as 60, is refused as well.
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // 1970-01-02T00:00:01Z is day 1, so 86400 + 1 = 86401.
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string ContentCatalog::FormatTime(std::int64_t unixSeconds) {
  std::int64_t days = unixSeconds / 86400;
  std::int64_t rest = unixSeconds % 86400;
  // Division rounds toward zero, so a time before 1970 leaves a negative rest. For -1 it becomes
  // 86399 on day -1, which is 1969-12-31T23:59:59Z.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // The inverse of DaysFromCivil.
  days += 719468;
  // The subtraction makes the division round down for negative day counts too.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days gathered so far, so that dividing by 365 gives whole years. The last
  // term keeps day 146096, the last of an era, in year 399 instead of 400.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // The month counted from March, undoing the 153 formula. Day 19783 gives day 8766 of era 5, year
  // 24, day of year 0, hence month 0 and day 1: 2024-03-01.
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  // Holds even the widest values: six numbers of up to 20 characters, six separators and the
  // terminator make 127.
  char out[128];
  std::snprintf(out, sizeof out, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest % 3600 / 60), static_cast<long long>(rest % 60));
  return out;
}
