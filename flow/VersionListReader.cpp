/*
 * Parses JSON text into a tree, checks the tree and fills a VersionListDocument from it. The text
 * overload only parses and then calls the tree overload, which holds the checks. The list is
 * checked before the optional fields are read, and a FormatError at any step leaves the caller
 * with no partial result.
 */
#include "flow/VersionListReader.h"

#include <string>
#include <unordered_map>

#include "platform/core/Errors.h"
#include "platform/core/JsonValue.h"

namespace {

// A missing key and a value of the wrong kind both give no value, so a number as "AppName" is not
// an error.
std::optional<std::string> StringOrNone(const JsonValue* value) {
  if (value == nullptr || !value->IsString()) return std::nullopt;
  return value->AsString();
}

}  // namespace

VersionListDocument VersionListReader::Read(std::string_view text) {
  JsonValue document;
  try {
    document = JsonValue::Parse(text);
  } catch (const FormatError& error) {
    throw FormatError(std::string("version list: ") + error.what());
  }
  // Stands outside the try, so messages thrown by the other overload do not get the prefix twice.
  return Read(document);
}

VersionListDocument VersionListReader::Read(const JsonValue& document) {
  if (!document.IsDictionary()) {
    throw FormatError(std::string("version list must be a JSON object, not ") +
                      JsonValue::KindName(document.GetKind()));
  }
  const JsonValue* list = document.Find("VersionList");
  if (list == nullptr) throw FormatError("version list has no \"VersionList\"");
  if (!list->IsList()) {
    throw FormatError(std::string("version list: \"VersionList\" must be a list, not ") +
                      JsonValue::KindName(list->GetKind()));
  }

  VersionListDocument result;
  result.AppName = StringOrNone(document.Find("AppName"));
  result.AppID = StringOrNone(document.Find("AppleID"));
  const JsonValue* openLog = document.Find("OpenLog");
  // The string "1" turns it on; the number 1 or true gives false.
  result.OpenLog = openLog != nullptr && openLog->IsString() && openLog->AsString() == "1";
  // The flag records that the key is there, whatever its kind: for the number 5 it is true while
  // the URL has no value.
  if (const JsonValue* center = document.Find("CenterServerURL")) {
    result.HasCenterServerURL = true;
    result.CenterServerURL = StringOrNone(center);
  }

  const std::vector<JsonValue>& elements = list->Elements();
  result.Entries.reserve(elements.size());
  // Index of the entry that first used each version, for the duplicate message.
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const JsonValue& element = elements[i];
    const std::string where = "version list: entry " + std::to_string(i) + " of \"VersionList\"";
    if (!element.IsDictionary()) {
      throw FormatError(where + " must be an object, not " + JsonValue::KindName(element.GetKind()));
    }
    const JsonValue* version = element.Find("version");
    if (version == nullptr) throw FormatError(where + " has no \"version\"");
    if (!version->IsString()) throw FormatError(where + " has a \"version\" that is not a string: " + version->Describe());
    // On a repeat, emplace keeps the earlier element, so versions 1.0, 1.1, 1.0 report entry 2 as
    // repeating entry 0.
    const auto [first, inserted] = seen.emplace(version->AsString(), i);
    if (!inserted) {
      throw FormatError(where + " repeats version " + version->Describe() + " of entry " +
                        std::to_string(first->second));
    }
    result.Entries.emplace_back(element);
  }
  return result;
}
