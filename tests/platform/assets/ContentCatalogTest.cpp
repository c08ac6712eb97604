// The catalog document: reading, checking, writing, and the locations made from it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/assets/CatalogError.h"
#include "platform/assets/ContentCatalog.h"
#include "platform/assets/DownloadStatus.h"
#include "platform/assets/PathRules.h"
#include "platform/assets/ResourceLocator.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Tests the catalog from JSON text to linked locations. Small builders put together a valid
// document and break one part of it, Parse must then either give the expected fields or throw a
// CatalogError naming the problem, and ToJson must write text that Parse takes back unchanged. The
// parsed catalog is also handed to a ResourceLocator to check keys, dependencies and bundle paths.
// The path rules behind the refusals and the progress text of a download have short tests of their
// own.
const std::string SHA_A(64, 'a');
// 64 digits with a single upper-case one at the end, so a test can see whether a digest was turned
// into lower case.
const std::string SHA_B = std::string(63, 'b') + "C";

// A valid document; the cases below break one thing each.
std::string Document(const std::string& locations, const std::string& head = R"("format": 1, "catalogId": "main",)") {
  // The head must end with a comma, or be empty, because the "locations" member follows it
  // directly. The locations text is pasted in as it stands: "3" gives a list whose one element is
  // a number.
  return "{" + head + R"( "locations": [)" + locations + "]}";
}

// The digest comes last and the text ends with the closing brace; WithPatch relies on that brace
// to add a member.
const std::string BUNDLE = R"({"provider": "bundle", "primaryKey": "ui.zip", "keys": ["ui.zip"],
  "internalId": "https://cdn.test/content/Bundles/ui.zip", "bundleName": "ui", "size": 10, "sha256": ")" +
                           SHA_A + R"("})";
// Its dependency names the bundle by primary key, so a document holding this location needs BUNDLE
// as well.
const std::string ASSET = R"({"provider": "asset in bundle", "primaryKey": "ui/a.txt", "keys": ["ui/a.txt", "ui"],
  "internalId": "a.txt", "dependencies": ["ui.zip"]})";

// Swaps the value of one field in the bundle's text. The value is raw JSON, so strings bring their
// own quotes. It counts on exactly one space after each colon, which puts the value's first
// character at colon + 2.
std::string Bundle(const std::string& field, const std::string& value) {
  std::string b = BUNDLE;
  const std::size_t at = b.find("\"" + field + "\"");
  // Without this a mistyped field name would go unnoticed until find was given a meaningless
  // position.
  if (at == std::string::npos) throw std::logic_error("no field " + field);
  const std::size_t colon = b.find(':', at);
  // This end suits a bare number. Lists and strings may hold commas themselves, so the next two
  // lines move the end past the closing bracket or quote.
  std::size_t end = b.find_first_of(",}", colon);
  if (b[colon + 2] == '[') end = b.find(']', colon) + 1;
  if (b[colon + 2] == '"') end = b.find('"', colon + 3) + 1;
  // Bundle("size", "-1") keeps everything up to and including "size": and its space, drops the 10,
  // and goes on with the comma before "sha256".
  return b.substr(0, colon + 2) + value + b.substr(end);
}

TEST(ContentCatalog, ReadsAValidDocument) {
  // The unknown member "future" must be passed over, not refused, so that a document with
  // additional members can still be read.
  const ContentCatalog catalog = ContentCatalog::Parse(Document(BUNDLE + "," + ASSET,
      R"("format": 1, "catalogId": "main", "remoteCatalog": "https://cdn.test/c.json", "remoteHash": "https://cdn.test/c.hash", "future": 1,)"));
  EXPECT_EQ(catalog.id, "main");
  EXPECT_EQ(catalog.remoteCatalog, "https://cdn.test/c.json");
  EXPECT_EQ(catalog.remoteHash, "https://cdn.test/c.hash");
  ASSERT_EQ(catalog.locations.size(), 2u);
  EXPECT_EQ(catalog.locations[0].size, 10);
  EXPECT_EQ(catalog.locations[0].sha256, SHA_A);
  EXPECT_THAT(catalog.locations[1].keys, ElementsAre("ui/a.txt", "ui"));
  EXPECT_THAT(catalog.locations[1].dependencies, ElementsAre("ui.zip"));
}

TEST(ContentCatalog, WritingIsDeterministicAndReadsBack) {
  ContentCatalog catalog = ContentCatalog::Parse(Document(Bundle("sha256", "\"" + SHA_B + "\"") + "," + ASSET));
  EXPECT_EQ(catalog.locations[0].sha256, std::string(63, 'b') + "c") << "digests come back in lower case";
  const std::string json = catalog.ToJson();
  EXPECT_EQ(json, catalog.ToJson());
  EXPECT_EQ(json.back(), '\n');
  const ContentCatalog again = ContentCatalog::Parse(json);
  // Reading the written text and writing it again must give the same bytes, so nothing drifts from
  // one pass to the next.
  EXPECT_EQ(again.ToJson(), json);
  EXPECT_EQ(again.locations[1].internalId, "a.txt");

  // The field is set on the object directly and so never went through Parse; ToJson has to apply
  // the name rules itself.
  catalog.locations[0].bundleName = "../escape";
  EXPECT_THROW(catalog.ToJson(), CatalogError) << "the writer refuses what the reader would";
}

// The bundle with one patch; `field` replaced by `value` in the patch.
std::string WithPatch(const std::string& field = "", const std::string& value = "") {
  // These values are raw JSON too. The starting digest is SHA_B, which differs from the bundle's
  // own SHA_A, as a patch must start from another version.
  std::map<std::string, std::string> patch = {{"fromSha256", "\"" + SHA_B + "\""},
                                              {"fromSize", "9"},
                                              {"size", "4"},
                                              {"sha256", "\"" + std::string(64, 'd') + "\""},
                                              {"internalId", "\"https://cdn.test/content/Patches/p.zst\""}};
  // With no field given, the patch stays valid.
  if (!field.empty()) patch[field] = value;
  std::string fields;
  for (const auto& [name, text] : patch) {
    // An empty value leaves the member out altogether: WithPatch("fromSha256", "") builds the
    // document for the "is missing" case.
    if (text.empty()) continue;
    fields += (fields.empty() ? "" : ", ") + ("\"" + name + "\": " + text);
  }
  std::string b = BUNDLE;
  // Inserts before the last character, the bundle's closing brace, so the list becomes one more
  // member of the same object.
  b.insert(b.size() - 1, R"(, "patches": [{)" + fields + "}]");
  return b;
}

TEST(ContentCatalog, BundlesMayListPatchesFromOlderVersions) {
  const ContentCatalog catalog = ContentCatalog::Parse(Document(WithPatch() + "," + ASSET));
  ASSERT_EQ(catalog.locations[0].patches.size(), 1u);
  const CatalogPatch& patch = catalog.locations[0].patches[0];
  EXPECT_EQ(patch.fromSha256, std::string(63, 'b') + "c");
  EXPECT_EQ(patch.fromSize, 9);
  EXPECT_EQ(patch.size, 4);
  EXPECT_EQ(patch.internalId, "https://cdn.test/content/Patches/p.zst");
  EXPECT_EQ(ContentCatalog::Parse(catalog.ToJson()).ToJson(), catalog.ToJson());
  const ResourceLocator locator(catalog, "/pkg/content");
  // The locator must carry the patches over into the bundle's data, with the digest already in
  // lower case.
  ASSERT_EQ(locator.Bundles().front()->Data()->Patches.size(), 1u);
  EXPECT_EQ(locator.Bundles().front()->Data()->Patches[0].FromHash, patch.fromSha256);
  // A catalog without patches is written as before: older shells read every catalog.
  EXPECT_EQ(ContentCatalog::Parse(Document(BUNDLE)).ToJson().find("patches"), std::string::npos);

  struct Case {
    std::string field;
    std::string value;
    std::string message;
  };
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Read through a
  // double it would round to 2^53 and slip under the limit.
  const std::vector<Case> cases = {
      {"fromSha256", "\"abc\"", "patch 0: \"fromSha256\" \"abc\" is not 64 hexadecimal digits"},
      {"fromSha256", "\"" + SHA_A + "\"", "cannot start from the bundle itself"},
      {"fromSha256", "", "\"fromSha256\" is missing"},
      {"sha256", "\"x\"", "\"sha256\" \"x\" is not 64 hexadecimal digits"},
      {"size", "-1", "sizes must not be negative"},
      {"fromSize", "9007199254740993", "larger than 2^53"},
      {"size", "\"4\"", "\"size\" must be an integer"},
      {"internalId", "\"Patches/p.zst\"", "must be an http or https address"},
      {"internalId", "\"file:///etc/passwd\"", "must be an http or https address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " = " + c.value);
    try {
      ContentCatalog::Parse(Document(WithPatch(c.field, c.value)));
      // Records the failure and lets the loop go on to the remaining cases. An exception of
      // another type is not caught here and fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const CatalogError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
  // An object where the list belongs must be refused, even an empty one.
  std::string notAList = BUNDLE;
  notAList.insert(notAList.size() - 1, R"(, "patches": {})");
  EXPECT_THROW(ContentCatalog::Parse(Document(notAList)), CatalogError);
}

TEST(ContentCatalog, RefusesDocumentsItCannotUse) {
  struct Case {
    std::string document;
    std::string message;
  };
  // Every message is matched as a part of the full text, so the wording around it may change.
  // 6000000000000000000 would fit a signed 64-bit integer and is still refused, because the limit
  // is 2^53. The provider, keys and dependency cases show that links are checked as well as
  // fields: a dependency must name a bundle of the same catalog, not an unknown key or another
  // asset.
  const std::vector<Case> cases = {
      {"{not json", "not JSON"},
      {"[]", "must be a JSON object"},
      {Document(BUNDLE, R"("catalogId": "main",)"), "\"format\" is missing"},
      {Document(BUNDLE, R"("format": 2, "catalogId": "main",)"), "format 2 is not supported"},
      {Document(BUNDLE, R"("format": "1", "catalogId": "main",)"), "\"format\" must be an integer"},
      {Document(BUNDLE, R"("format": 1,)"), "\"catalogId\" is missing"},
      {Document(BUNDLE, R"("format": 1, "catalogId": "../main",)"), "catalog id \"../main\" contains '/'"},
      {Document(BUNDLE, R"("format": 1, "catalogId": "a\\b",)"), "contains '\\'"},
      {Document(BUNDLE, R"("format": 1, "catalogId": "..",)"), "contains \"..\""},
      {Document(BUNDLE, R"("format": 1, "catalogId": "",)"), "catalog id \"\" is empty"},
      {Document(BUNDLE, R"("format": 1, "catalogId": "a\u0000b",)"), "NUL"},
      {R"({"format": 1, "catalogId": "main"})", "\"locations\" is missing"},
      {Document("3"), "location 0: must be an object"},
      {Document(R"({"primaryKey": "x", "keys": ["x"], "internalId": "x"})"), "\"provider\" is missing"},
      {Document(Bundle("provider", "\"script\"")), "unknown provider \"script\""},
      {Document(Bundle("keys", "[]")), "at least one key"},
      {Document(Bundle("keys", "[7]")), "\"keys\" element 0 must be a string"},
      {Document(Bundle("keys", "\"ui\"")), "\"keys\" must be a list"},
      {Document(Bundle("size", "-1")), "must not be negative"},
      {Document(Bundle("size", "1.5")), "\"size\" must be an integer"},
      {Document(Bundle("size", "6000000000000000000")), "is larger than 2^53"},
      {Document(Bundle("size", "9007199254740993")), "is larger than 2^53"},
      {Document(Bundle("sha256", "\"abc\"")), "not 64 hexadecimal digits"},
      {Document(Bundle("sha256", "\"" + std::string(64, 'g') + "\"")), "not 64 hexadecimal digits"},
      {Document(Bundle("primaryKey", "\"../ui.zip\"")), "primary key \"../ui.zip\" contains '/'"},
      {Document(Bundle("primaryKey", "\"ui..zip\"")), "contains \"..\""},
      {Document(Bundle("bundleName", "\"a/b\"")), "bundle name \"a/b\" contains '/'"},
      {Document(Bundle("bundleName", "\"\"")), "bundle name \"\" is empty"},
      {Document(Bundle("internalId", "\"/etc/passwd\"")), "relative path of safe names"},
      {Document(Bundle("internalId", "\"Bundles/../../x.zip\"")), "relative path of safe names"},
      {Document(Bundle("internalId", "\"file:///etc/passwd\"")), "relative path of safe names"},
      {Document(Bundle("internalId", "\"C:\\\\x.zip\"")), "relative path of safe names"},
      {Document(BUNDLE + "," + BUNDLE), "\"ui.zip\" is used twice"},
      {Document(R"({"provider": "asset in bundle", "primaryKey": "a", "keys": ["a"], "internalId": "a"})"),
       "must list the bundle that holds it"},
      {Document(BUNDLE + R"(, {"provider": "asset in bundle", "primaryKey": "a", "keys": ["a"], "internalId": "a", "dependencies": ["nope.zip"]})"),
       "dependency \"nope.zip\" is not a bundle of this catalog"},
      {Document(BUNDLE + "," + ASSET + R"(, {"provider": "asset in bundle", "primaryKey": "b", "keys": ["b"], "internalId": "b", "dependencies": ["ui/a.txt"]})"),
       "dependency \"ui/a.txt\" is not a bundle"},
      {Document(BUNDLE + R"(, {"provider": "asset in bundle", "primaryKey": "a", "keys": [""], "internalId": "a", "dependencies": ["ui.zip"]})"),
       "key is empty"},
      {Document(BUNDLE, R"("format": 1, "catalogId": "main", "remoteCatalog": "https://cdn.test/c.json",)"),
       "must be given together"},
      {Document(BUNDLE, R"("format": 1, "catalogId": "main", "remoteCatalog": "file:///c.json", "remoteHash": "https://h",)"),
       "not an http or https address"},
  };
  for (const Case& c : cases) {
    try {
      ContentCatalog::Parse(c.document);
      ADD_FAILURE() << "accepted: " << c.document;
    } catch (const CatalogError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.document;
      // The prefix is expected on each refusal, whichever check made it.
      EXPECT_THAT(e.what(), HasSubstr("content catalog: "));
    }
  }
}

TEST(ContentCatalog, NamesInMessagesCannotForgeLines) {
  try {
    // The raw string passes the two characters \n to the JSON reader, which turns them into a real
    // line break inside the name. The slash gets the name refused, so the name ends up in the
    // message, where the break must not appear as such.
    ContentCatalog::Parse(Document(Bundle("bundleName", R"("a\n[error] forged/x")")));
    FAIL() << "accepted";
  } catch (const CatalogError& e) {
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
  }
}

TEST(PathRules, SafeNamesAndAddresses) {
  for (const char* ok : {"ui", "ui_0a.zip", "a.b", "~x"}) EXPECT_TRUE(PathRules::IsSafeName(ok)) << ok;
  // The explicit length 3 keeps the NUL inside the string. Built from the plain literal it would
  // stop at "a", which is a safe name.
  for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "a..b", std::string("a\0b", 3)}) {
    EXPECT_FALSE(PathRules::IsSafeName(bad)) << bad;
  }
  EXPECT_TRUE(PathRules::IsSafeRelativePath("Bundles/ui.zip"));
  // A leading, doubled or trailing slash leaves an empty part in the path, and an empty part is no
  // more a safe name than ".." is.
  for (const char* bad : {"/abs", "a//b", "a/", "a/../b", ""}) EXPECT_FALSE(PathRules::IsSafeRelativePath(bad)) << bad;
  EXPECT_TRUE(PathRules::IsRemoteAddress("HTTPS://h/x"));
  for (const char* bad : {"http://", "ftp://h/x", "/x", "file:///x"}) EXPECT_FALSE(PathRules::IsRemoteAddress(bad)) << bad;
}

TEST(ResourceLocator, MakesLinkedLocationsAndListsEachKeyOnce) {
  const std::string local = R"({"provider": "bundle", "primaryKey": "base.zip", "keys": ["base.zip"],
    "internalId": "Bundles/base.zip", "bundleName": "base", "size": 4, "sha256": ")" + SHA_B + R"("})";
  // "ui" is listed twice on purpose: the location must still appear once in that key's group.
  const std::string second = R"({"provider": "asset in bundle", "primaryKey": "ui/b.txt", "keys": ["ui/b.txt", "ui", "ui"],
    "internalId": "b.txt", "dependencies": ["ui.zip", "base.zip"]})";
  const ContentCatalog catalog = ContentCatalog::Parse(Document(BUNDLE + "," + local + "," + ASSET + "," + second));
  const ResourceLocator locator(catalog, "/pkg/content");

  EXPECT_EQ(locator.LocatorId(), "main");
  // Keys come in the order they are first met in the document, so "ui" stands after "ui/a.txt",
  // where the first asset lists it, and is not repeated for the second.
  EXPECT_THAT(locator.Keys(), ElementsAre("ui.zip", "base.zip", "ui/a.txt", "ui", "ui/b.txt"));
  const auto* group = locator.Locate("ui");
  ASSERT_NE(group, nullptr);
  // One entry from each asset, in document order, although the second names the key twice.
  ASSERT_EQ(group->size(), 2u);
  EXPECT_EQ(group->at(0)->PrimaryKey(), "ui/a.txt");
  EXPECT_EQ(group->at(1)->PrimaryKey(), "ui/b.txt");
  // Bundle data belongs to bundle locations; an asset has none and callers must expect null.
  EXPECT_EQ(group->at(1)->Data(), nullptr);
  ASSERT_EQ(group->at(1)->Dependencies().size(), 2u);
  // Dependencies keep the order of the document, so index 1 is "base.zip".
  const auto& base = group->at(1)->Dependencies()[1];
  EXPECT_EQ(base->InternalId(), "/pkg/content/Bundles/base.zip") << "a relative bundle path is under the local folder";
  ASSERT_NE(base->Data(), nullptr);
  EXPECT_EQ(base->Data()->BundleSize, 4);
  // A full address is passed through as it is; the local folder goes in front of relative paths.
  EXPECT_EQ(group->at(0)->Dependencies()[0]->InternalId(), "https://cdn.test/content/Bundles/ui.zip");
  // An unknown key gives null, not an empty list.
  EXPECT_EQ(locator.Locate("nothing"), nullptr);
}

TEST(DownloadStatus, PercentAndText) {
  // The total comes first and the downloaded bytes second, the reverse of the order in the text
  // "1234/5678 bytes".
  DownloadStatus status{5678, 1234, false, ""};
  EXPECT_EQ(status.ToString(), "1234/5678 bytes");
  EXPECT_NEAR(status.Percent(), 1234.0 / 5678.0, 1e-6);
  status.Failure = "HTTP 500";
  EXPECT_EQ(status.ToString(), "1234/5678 bytes, failed: HTTP 500");
  // With a total of zero there is nothing to divide by, so the third field decides: 0 while it is
  // false and 1 once it is true.
  EXPECT_EQ((DownloadStatus{0, 0, false, ""}).Percent(), 0.0f);
  EXPECT_EQ((DownloadStatus{0, 0, true, ""}).Percent(), 1.0f);
}

}  // namespace
