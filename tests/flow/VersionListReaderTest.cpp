/*
 * Pins down how version list JSON becomes a VersionListDocument and how one element of its list
 * becomes a CSVersionInfo. The first group builds single entries straight from parsed JSON; the
 * second goes through VersionListReader::Read and then uses the fields, FindEntry and
 * ApplyCenterServerURL. Two degrees of strictness meet here: an optional string of the wrong kind
 * turns into nullopt and a flag into false, while a bad list, a bad element or a bad "version"
 * raises FormatError. The property tests rely on Strings and STRING_KEYS sharing one order.
 */
#include "flow/VersionListReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "flow/CSVersionInfo.h"
#include "platform/core/Errors.h"
#include "platform/core/JsonValue.h"

using ::testing::HasSubstr;

namespace {

// Returns the text of the FormatError that Read throws. If nothing is thrown, the failure is
// recorded here and the empty result also fails the caller's substring check. An exception of
// another type passes through and fails the test.
std::string ReadError(const std::string& text) {
  try {
    VersionListReader::Read(text);
  } catch (const FormatError& error) {
    return error.what();
  }
  ADD_FAILURE() << "no FormatError for " << text;
  return {};
}

// Collects the nine string properties so that tests can compare them at once or by index. The
// order must stay the same as in STRING_KEYS: index 2 is DllVersion here and "dllVersion" there.
std::vector<std::optional<std::string>> Strings(const CSVersionInfo& v) {
  return {v.AppVersion(), v.NewAppVersion(), v.DllVersion(), v.CatalogJson(), v.ApkResUrl(),
          v.ChangedResUrl(), v.Domain(), v.ServerList(), v.CDNVersion()};
}

// JSON keys in the order of Strings. A new string property has to be added at the same position in
// both, or the indexed checks compare a key with another property's getter.
const char* const STRING_KEYS[] = {"version",   "newVersion",    "dllVersion", "catalogJson", "apkResUrl",
                                   "changedResUrl", "domain", "serverList", "cdnVersion"};

}  // namespace

// --- One entry ---------------------------------------------------------------------------------

TEST(CSVersionInfo, StartsEmpty) {
  const CSVersionInfo v;
  for (const auto& s : Strings(v)) EXPECT_EQ(s, std::nullopt);
  EXPECT_FALSE(v.HasADV());
  EXPECT_FALSE(v.IsShowUpdateSize());
  EXPECT_FALSE(v.IsDownLoadNewApp());
}

// Each value is different, so two keys read into each other's property would show. The unknown key
// "extra", a number, must be ignored and not refused.
TEST(CSVersionInfo, ReadsEveryPropertyFromItsKey) {
  const CSVersionInfo v(JsonValue::Parse(R"({
      "version": "1.0", "newVersion": "1.1", "dllVersion": "7", "catalogJson": "catalog_1.json",
      "apkResUrl": "https://apk", "changedResUrl": "https://changed", "domain": "game.example",
      "serverList": "https://servers", "cdnVersion": "42",
      "HasADV": "1", "ShowUpdateSize": "1", "DownLoadNewApp": "1", "extra": 5})"));
  EXPECT_EQ(Strings(v), (std::vector<std::optional<std::string>>{"1.0", "1.1", "7", "catalog_1.json", "https://apk",
                                                                  "https://changed", "game.example",
                                                                  "https://servers", "42"}));
  EXPECT_TRUE(v.HasADV());
  EXPECT_TRUE(v.IsShowUpdateSize());
  EXPECT_TRUE(v.IsDownLoadNewApp());
}

// A wrong kind is not an error at this level, not even for "version": {"version": 5} gives an
// entry whose AppVersion is nullopt. Refusing such an entry is the work of
// VersionListReader::Read.
TEST(CSVersionInfo, StringPropertiesBecomeNoneForOtherKinds) {
  for (std::size_t k = 0; k < std::size(STRING_KEYS); ++k) {
    for (const char* json : {"5", "1.5", "true", "null", "{}", "[\"x\"]"}) {
      // Builds a dictionary with one key, for example {"domain": 1.5}, so the result depends on
      // that key alone.
      const CSVersionInfo v(JsonValue::Parse(std::string("{\"") + STRING_KEYS[k] + "\": " + json + "}"));
      EXPECT_EQ(Strings(v)[k], std::nullopt) << STRING_KEYS[k] << ": " << json;
    }
    const CSVersionInfo v(JsonValue::Parse(std::string("{\"") + STRING_KEYS[k] + "\": \"s\"}"));
    // With one key set to "s", its own property must hold "s" and the other eight must stay
    // nullopt. This catches a getter that reads a neighbour's key.
    for (std::size_t other = 0; other < std::size(STRING_KEYS); ++other) {
      EXPECT_EQ(Strings(v)[other], other == k ? std::optional<std::string>("s") : std::nullopt) << STRING_KEYS[k];
    }
  }
}

// A flag is true for the exact one-character string "1". The number 1, the boolean true, "01" and
// " 1" all give false, so there is no conversion, trimming or numeric comparison.
TEST(CSVersionInfo, FlagsAreTrueOnlyForTheStringOne) {
  struct Case {
    const char* json;
    bool expected;
  };
  const Case cases[] = {
      {"\"1\"", true},    {"\"0\"", false}, {"1", false},      {"1.0", false}, {"true", false},
      {"\"true\"", false}, {"\" 1\"", false}, {"\"01\"", false}, {"\"\"", false}, {"null", false},
      {"[\"1\"]", false},
  };
  for (const Case& c : cases) {
    // Puts the same value under all three flag keys, since they share one rule.
    const CSVersionInfo v(JsonValue::Parse(std::string("{\"HasADV\": ") + c.json + ", \"ShowUpdateSize\": " +
                                           c.json + ", \"DownLoadNewApp\": " + c.json + "}"));
    EXPECT_EQ(v.HasADV(), c.expected) << c.json;
    EXPECT_EQ(v.IsShowUpdateSize(), c.expected) << c.json;
    EXPECT_EQ(v.IsDownLoadNewApp(), c.expected) << c.json;
  }
  // Keys are case-sensitive.
  const CSVersionInfo v(JsonValue::Parse(R"({"hasADV": "1", "showUpdateSize": "1", "Version": "1.0"})"));
  EXPECT_FALSE(v.HasADV());
  EXPECT_FALSE(v.IsShowUpdateSize());
  EXPECT_EQ(v.AppVersion(), std::nullopt);
}

// The constructor needs a dictionary and throws for a list, string, null or integer. An empty
// dictionary is not among the refused values.
TEST(CSVersionInfo, RefusesAnythingButADictionary) {
  for (const char* json : {"[]", "\"1.0\"", "null", "3"}) {
    EXPECT_THROW(CSVersionInfo(JsonValue::Parse(json)), FormatError) << json;
  }
}

TEST(CSVersionInfo, PropertiesCanBeSet) {
  CSVersionInfo v;
  v.SetAppVersion("2.0");
  v.SetCDNVersion("9");
  v.SetIsDownLoadNewApp(true);
  EXPECT_EQ(v.AppVersion(), "2.0");
  EXPECT_EQ(v.CDNVersion(), "9");
  EXPECT_TRUE(v.IsDownLoadNewApp());
  // Setting nullopt clears a property again, back to the state of a new entry.
  v.SetAppVersion(std::nullopt);
  EXPECT_EQ(v.AppVersion(), std::nullopt);
}

// --- The whole list ----------------------------------------------------------------------------

TEST(VersionListReader, ReadsTheDocument) {
  const VersionListDocument d = VersionListReader::Read(R"({
      "AppName": "Game", "AppleID": "123456", "OpenLog": "1", "CenterServerURL": "https://center2",
      "VersionList": [
        {"version": "1.0", "cdnVersion": "3", "DownLoadNewApp": "1", "newVersion": "1.1"},
        {"version": "1.1", "HasADV": "1"},
        {"version": "0.9"}
      ]})");
  EXPECT_EQ(d.AppName, "Game");
  EXPECT_EQ(d.AppID, "123456");
  EXPECT_TRUE(d.OpenLog);
  EXPECT_TRUE(d.HasCenterServerURL);
  EXPECT_EQ(d.CenterServerURL, "https://center2");
  // Must be an ASSERT: the lines below index Entries up to 2 and would read past the end of a
  // shorter list.
  ASSERT_EQ(d.Entries.size(), 3u);
  // The entries keep the order of the text and are not sorted by version: "0.9" stays last.
  EXPECT_EQ(d.Entries[0].AppVersion(), "1.0");
  EXPECT_EQ(d.Entries[0].CDNVersion(), "3");
  EXPECT_TRUE(d.Entries[0].IsDownLoadNewApp());
  EXPECT_EQ(d.Entries[0].NewAppVersion(), "1.1");
  EXPECT_EQ(d.Entries[1].AppVersion(), "1.1");
  EXPECT_TRUE(d.Entries[1].HasADV());
  EXPECT_EQ(d.Entries[2].AppVersion(), "0.9");
}

// Only "VersionList" is required, and it may be empty. HasCenterServerURL is separate from the URL
// itself because an absent key and a key with an unusable value have different effects later.
TEST(VersionListReader, OptionalKeysDefault) {
  const VersionListDocument d = VersionListReader::Read(R"({"VersionList": []})");
  EXPECT_EQ(d.AppName, std::nullopt);
  EXPECT_EQ(d.AppID, std::nullopt);
  EXPECT_FALSE(d.OpenLog);
  EXPECT_FALSE(d.HasCenterServerURL);
  EXPECT_TRUE(d.Entries.empty());

  // Wrong kinds give none without an error. The lower-case "appname" and "versionlist" are
  // different keys, so neither fills AppName nor replaces the real list with a dictionary.
  const VersionListDocument other = VersionListReader::Read(
      R"({"AppName": 5, "AppleID": null, "appname": "x", "VersionList": [], "versionlist": {}})");
  EXPECT_EQ(other.AppName, std::nullopt);
  EXPECT_EQ(other.AppID, std::nullopt);
}

// The same strict rule as for the flags of an entry, here for the top-level key: the number 1 and
// true leave the log closed.
TEST(VersionListReader, OpenLogIsTrueOnlyForTheStringOne) {
  struct Case {
    const char* json;
    bool expected;
  };
  const Case cases[] = {{"\"1\"", true},  {"1", false},    {"true", false}, {"\"true\"", false},
                        {"\"0\"", false}, {"null", false}, {"{}", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(VersionListReader::Read(std::string("{\"OpenLog\": ") + c.json + ", \"VersionList\": []}").OpenLog,
              c.expected)
        << c.json;
  }
}

TEST(VersionListReader, CenterServerURLReplacesTheClientsOnlyWhenPresent) {
  // The same p goes through all three steps, so each step starts from what the one before left:
  // "from-config", then "from-list", then none.
  ClientParams p;
  p.CenterServerURL = "from-config";

  VersionListReader::Read(R"({"VersionList": []})").ApplyCenterServerURL(p);
  EXPECT_EQ(p.CenterServerURL, "from-config");

  VersionListReader::Read(R"({"CenterServerURL": "from-list", "VersionList": []})").ApplyCenterServerURL(p);
  EXPECT_EQ(p.CenterServerURL, "from-list");

  // Present but not a string: none, like every other string of these documents.
  const VersionListDocument d = VersionListReader::Read(R"({"CenterServerURL": 12, "VersionList": []})");
  EXPECT_TRUE(d.HasCenterServerURL);
  EXPECT_EQ(d.CenterServerURL, std::nullopt);
  // Presence decides, not usefulness: the number 12 reads as none, and applying it erases
  // "from-list" instead of keeping it.
  d.ApplyCenterServerURL(p);
  EXPECT_EQ(p.CenterServerURL, std::nullopt);
}

// Messages are matched by substring, so a row fixes the part that helps to find the mistake and
// leaves the rest of the wording free.
TEST(VersionListReader, RefusesBadListsWithAClearMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Entry numbers count from 0. In [{"version": "1"}, 5] the integer is entry 1. For the versions
  // "1.0", "2.0", "1.0" the message names both places, entry 2 and the entry 0 that it repeats.
  const Case cases[] = {
      {"", "invalid JSON at line 1"},
      {"{\"VersionList\": [}", "invalid JSON at line 1"},
      {"[]", "must be a JSON object, not a list"},
      {"{}", "has no \"VersionList\""},
      {"{\"versionList\": []}", "has no \"VersionList\""},
      {"{\"VersionList\": {}}", "\"VersionList\" must be a list, not a dictionary"},
      {"{\"VersionList\": null}", "\"VersionList\" must be a list, not null"},
      {"{\"VersionList\": \"[]\"}", "\"VersionList\" must be a list, not a string"},
      {"{\"VersionList\": [{\"version\": \"1\"}, 5]}", "entry 1 of \"VersionList\" must be an object, not an integer"},
      {"{\"VersionList\": [[]]}", "entry 0 of \"VersionList\" must be an object, not a list"},
      {"{\"VersionList\": [{\"version\": \"1\"}, {\"newVersion\": \"2\"}]}", "entry 1 of \"VersionList\" has no \"version\""},
      {"{\"VersionList\": [{\"Version\": \"1\"}]}", "entry 0 of \"VersionList\" has no \"version\""},
      {"{\"VersionList\": [{\"version\": 1}]}", "entry 0 of \"VersionList\" has a \"version\" that is not a string: 1"},
      {"{\"VersionList\": [{\"version\": null}]}", "that is not a string: null"},
      {"{\"VersionList\": [{\"version\": \"1.0\"}, {\"version\": \"2.0\"}, {\"version\": \"1.0\"}]}",
       "entry 2 of \"VersionList\" repeats version \"1.0\" of entry 0"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(ReadError(c.text), HasSubstr(c.message)) << c.text;
  }
}

// Versions are compared exactly, character for character. "v1", "V1" and "v1 " therefore do not
// count as repeats, and the empty string is a valid version of its own.
TEST(VersionListReader, VersionsDifferingInCaseOrSpacesAreDistinct) {
  const VersionListDocument d = VersionListReader::Read(
      R"({"VersionList": [{"version": "v1"}, {"version": "V1"}, {"version": "v1 "}, {"version": ""}]})");
  ASSERT_EQ(d.Entries.size(), 4u);

  struct Case {
    std::optional<std::string> wanted;
    int index;  // -1: none
  };
  const Case cases[] = {{"v1", 0}, {"V1", 1}, {"v1 ", 2}, {"", 3}, {"v2", -1}, {" v1", -1}, {std::nullopt, -1}};
  for (const Case& c : cases) {
    // FindEntry returns a pointer into d.Entries, or nullptr if nothing matches, so the result
    // depends on d staying alive. A wanted version of nullopt matches no entry, not even the one
    // whose version is "".
    const CSVersionInfo* found = d.FindEntry(c.wanted);
    if (c.index < 0) {
      EXPECT_EQ(found, nullptr) << c.wanted.value_or("<none>");
    } else {
      // Compares addresses, not contents, which proves that the entry itself is returned and not a
      // copy. Dereferencing wanted is valid here because the one row without a value has index -1.
      EXPECT_EQ(found, &d.Entries[static_cast<std::size_t>(c.index)]) << *c.wanted;
    }
  }
}

// Read also takes a JsonValue, with the same checks as for text: a default-constructed value is
// refused with FormatError.
TEST(VersionListReader, ReadsAnAlreadyParsedDocument) {
  const JsonValue document = JsonValue::Parse(R"({"AppName": "G", "VersionList": [{"version": "3"}]})");
  const VersionListDocument d = VersionListReader::Read(document);
  EXPECT_EQ(d.AppName, "G");
  ASSERT_EQ(d.Entries.size(), 1u);
  EXPECT_EQ(d.Entries[0].AppVersion(), "3");
  EXPECT_THROW(VersionListReader::Read(JsonValue()), FormatError);
}
