// The signed records on their own: the catalog's sequence, channel and expiry fields, key lists
// and signature texts, the record of accepted sequences, and the checks that bind a fetched
// catalog to the client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/assets/AcceptedSequences.h"
#include "platform/assets/CatalogError.h"
#include "platform/assets/CatalogTrust.h"
#include "platform/assets/ContentCatalog.h"
#include "platform/assets/ContentFiles.h"
#include "platform/assets/SigningKeys.h"
#include "platform/crypto/Ed25519.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

namespace fs = std::filesystem;

// Sixty-four hex characters have the form of a SHA-256 digest, which is all these tests need: the
// texts are compared as strings and never matched against hashed content.
const std::string SHA_A(64, 'a');
const std::string SHA_B(64, 'b');

// The head is spliced in front of "locations", so it must be empty or end with a comma, otherwise
// the document is not JSON and a test would fail for the wrong reason.
std::string Document(const std::string& head) {
  return R"({"format": 1, "catalogId": "main", )" + head + R"( "locations": []})";
}

// A sequence of 0 and an empty expiry stand for "not set", and the writer then leaves the field
// out altogether. The expected 1893456000 is 2030-01-01T00:00:00Z in Unix seconds.
TEST(CatalogFields, SequenceChannelAndExpiryAreReadAndWrittenOnlyWhenSet) {
  const ContentCatalog signedOne =
      ContentCatalog::Parse(Document(R"("sequence": 7, "channel": "live", "expires": "2030-01-01T00:00:00Z",)"));
  EXPECT_EQ(signedOne.sequence, 7);
  EXPECT_EQ(signedOne.channel, "live");
  EXPECT_EQ(signedOne.ExpiresAt(), 1893456000);
  // Comparing the two texts shows that the writer's output parses back without losing a field. The
  // next check pins the order and the indentation too.
  EXPECT_EQ(ContentCatalog::Parse(signedOne.ToJson()).ToJson(), signedOne.ToJson());
  EXPECT_THAT(signedOne.ToJson(), HasSubstr("\"sequence\": 7,\n  \"channel\": \"live\",\n  \"expires\": \"2030-01-01T00:00:00Z\""));

  const ContentCatalog plain = ContentCatalog::Parse(Document(""));
  EXPECT_EQ(plain.sequence, 0);
  EXPECT_FALSE(plain.ExpiresAt());
  for (const char* field : {"sequence", "channel", "expires"}) EXPECT_THAT(plain.ToJson(), Not(HasSubstr(field)));
}

TEST(CatalogFields, BadValuesRefuseTheCatalog) {
  // Each head breaks one field and the rest of the document is good. The second number is 2^53 +
  // 1, the first integer a double cannot hold: read through a double it would round to 2^53 and
  // slip inside the range.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("sequence": -1,)", "is not from 0 to 2^53"},
      {R"("sequence": 9007199254740993,)", "is not from 0 to 2^53"},
      {R"("sequence": "3",)", "\"sequence\" must be an integer"},
      {R"("sequence": 1.5,)", "\"sequence\" must be an integer"},
      {R"("channel": "a b",)", "\"channel\" \"a b\" must be 1 to 64"},
      {R"("channel": "x/..",)", "must be 1 to 64"},
      {R"("channel": 3,)", "\"channel\" must be a string"},
      {R"("expires": "2030-01-01",)", "not a UTC time"},
      {R"("expires": "2030-02-30T00:00:00Z",)", "not a UTC time"},
      {R"("expires": "2030-01-01T24:00:00Z",)", "not a UTC time"},
      {R"("expires": "2030-01-01T00:00:00+01:00",)", "not a UTC time"},
  };
  for (const auto& [head, message] : cases) {
    try {
      ContentCatalog::Parse(Document(head));
      // Reached only when Parse returns instead of throwing. An exception of another type is not
      // caught here and fails the test by itself.
      ADD_FAILURE() << "accepted: " << head;
    } catch (const CatalogError& e) {
      EXPECT_THAT(e.what(), HasSubstr(message)) << head;
    }
  }
}

TEST(CatalogFields, TimesRoundTripOverLeapDaysAndCenturies) {
  // The values sit on calendar edges: 2000 is a leap year because 400 divides it, while 2100 is
  // not, so 1 March 2100 comes one day after 28 February. Each pair is checked in both directions.
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"1970-01-01T00:00:00Z", 0},
      {"2000-02-29T12:34:56Z", 951827696},
      {"2038-01-19T03:14:08Z", 2147483648},  // past a 32-bit time_t
      {"2100-03-01T00:00:00Z", 4107542400},
      {"9999-12-31T23:59:59Z", 253402300799},
  };
  for (const auto& [text, seconds] : cases) {
    EXPECT_EQ(ContentCatalog::ParseTime(text), seconds) << text;
    EXPECT_EQ(ContentCatalog::FormatTime(seconds), text);
  }
  // Parsing is strict: times before 1970, days and months that do not exist, minute 60, a
  // lower-case "t" and a leading space all give no value rather than a corrected time.
  for (const char* bad : {"1969-12-31T23:59:59Z", "2100-02-29T00:00:00Z", "2030-13-01T00:00:00Z", "2030-00-10T00:00:00Z",
                          "2030-01-01T00:60:00Z", "2030-01-01t00:00:00Z", " 2030-01-01T00:00:00Z", ""}) {
    EXPECT_FALSE(ContentCatalog::ParseTime(bad)) << bad;
  }
}

// GoogleTest builds a new fixture object for each test, so every test gets its own two key pairs
// and no expectation can depend on particular key bytes.
class Keys : public ::testing::Test {
 protected:
  Ed25519::KeyPair a_ = Ed25519::Generate();
  Ed25519::KeyPair b_ = Ed25519::Generate();
};

TEST_F(Keys, AKeyListAcceptsASignatureOfAnyOfItsKeys) {
  const Result<SigningKeys> both = SigningKeys::FromPem(a_.publicPem + "\n" + b_.publicPem, "the key");
  ASSERT_TRUE(both) << both.error();
  EXPECT_EQ(both.value().Count(), 2u);
  const Result<SigningKeys> onlyB = SigningKeys::FromPem(b_.publicPem, "the key");
  ASSERT_TRUE(onlyB);

  const std::string byA = SigningKeys::Sign("message", {a_.privatePem});
  // Signing with two private keys writes one line per signature, each ended by a newline. That is
  // why two newlines are counted below, and why signature texts can be joined by plain
  // concatenation.
  const std::string byBoth = SigningKeys::Sign("message", {a_.privatePem, b_.privatePem});
  EXPECT_EQ(std::count(byBoth.begin(), byBoth.end(), '\n'), 2);
  EXPECT_TRUE(both.value().Check("message", byA, "it"));
  // One matching pair of key and signature is enough. The first signature here is by a key this
  // list does not hold, and the check must go on to the second instead of stopping.
  EXPECT_TRUE(onlyB.value().Check("message", byBoth, "it"));
  // The error is built from both labels: "the signature" given to Check and "the key" given to
  // FromPem. Changing either one changes the message.
  EXPECT_EQ(onlyB.value().Check("message", byA, "the signature").error(), "the signature does not verify against the key");
  EXPECT_FALSE(both.value().Check("other message", byBoth, "it"));
}

TEST_F(Keys, TextsThatAreNoKeyListOrNoSignatureFailClearly) {
  // Blocks are counted from 1 in the messages, so a private key after a good public one is
  // reported as block 2. The block with a proper BEGIN and END line but a body that is no key
  // fails later, as "key 1".
  const std::vector<std::pair<std::string, std::string>> pems = {
      {"", "holds no PUBLIC KEY block"},
      {"just text\n", "holds no PUBLIC KEY block"},
      {a_.privatePem, "block 1 is not a PUBLIC KEY"},
      {a_.publicPem + a_.privatePem, "block 2 is not a PUBLIC KEY"},
      {"-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", "key 1: "},
      {"-----BEGIN PUBLIC KEY-----\nAAAA\n", "block 1 has no END line"},
  };
  for (const auto& [pem, message] : pems) {
    const Result<SigningKeys> keys = SigningKeys::FromPem(pem, "the key");
    ASSERT_FALSE(keys) << pem;
    EXPECT_THAT(keys.error(), HasSubstr(message));
  }
  const SigningKeys keys = SigningKeys::FromPem(a_.publicPem, "the key").value();
  // In the last text the first line is well-formed Base64 and the second is not, so one bad line
  // refuses the whole text instead of being skipped.
  for (const char* text : {"", " \n", "not base64!", "AAAA\n????\n"}) {
    EXPECT_THAT(keys.Check("m", text, "it").error(), HasSubstr("it does not hold a signature in Base64")) << text;
  }
  std::string many;
  // Seventeen is one past the limit of 16. Each of these signatures is valid for the key, so only
  // their number can be the reason for the refusal.
  for (int i = 0; i < 17; ++i) many += SigningKeys::Sign("m", {a_.privatePem});
  EXPECT_THAT(keys.Check("m", many, "it").error(), HasSubstr("more than 16 signatures"));
  EXPECT_THAT(SigningKeys::ReadFile("/nonexistent/keys.pub", "the key").error(), HasSubstr("does not exist or is empty"));
}

TEST_F(Keys, ASignedHashFileVerifiesOverItsDigestLineOnly) {
  const CatalogTrust trust(SigningKeys::FromPem(a_.publicPem, "the content key").value());
  // The signature covers the digest line with its newline, 65 bytes in all. Signing the 64 digits
  // alone would not verify.
  const std::string hashFile = SHA_A + "\n";
  const std::string good = CatalogTrust::SignedHashText(hashFile, SigningKeys::Sign(hashFile, {a_.privatePem}));
  EXPECT_EQ(trust.ReadSignedHash(good).value(), SHA_A);
  EXPECT_THAT(trust.ReadSignedHash(SHA_A).error(), HasSubstr("does not hold a digest line and a signature"));
  // A different digest line is put in front of the signature made for the first one: the substr
  // drops the original 65 bytes and keeps what follows.
  EXPECT_THAT(trust.ReadSignedHash(SHA_B + "\n" + good.substr(hashFile.size())).error(),
              HasSubstr("the hash file's signature does not verify"));
  // Here the signature is good and the line is not a digest, which shows that a valid signature
  // does not replace the check of the line's form.
  const std::string notDigest = "nothing\n";
  EXPECT_THAT(trust.ReadSignedHash(notDigest + SigningKeys::Sign(notDigest, {a_.privatePem})).error(),
              HasSubstr("does not hold a SHA-256 digest"));
  // Both addresses are derived from the path and keep the query at the end. The signed hash file
  // appends ".signed" to the name, while the signature file replaces the ".json" ending.
  EXPECT_EQ(CatalogTrust::SignedHashAddressOf("https://cdn.test/c/catalog.hash?v=3"), "https://cdn.test/c/catalog.hash.signed?v=3");
  EXPECT_EQ(CatalogTrust::SignatureAddressOf("https://cdn.test/c/catalog.json?v=3"), "https://cdn.test/c/catalog.sig?v=3");
}

class Sequences : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    // Anything left under that name is removed first, and the folder is not created here: the
    // first Record has to do that.
    folder_ = fs::temp_directory_path() / ("sequences-test-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(Sequences, TheRecordKeepsTheHighestPerChannelAndNeverGoesDown) {
  const AcceptedSequences record(folder_.string());
  // Find has two levels of result: it succeeds with an empty optional when nothing was recorded,
  // and it fails when the record cannot be read. Here the outer result is a success and the inner
  // one is empty.
  EXPECT_FALSE(record.Find("main", "live").value());
  record.Record("main", {"live", 3, SHA_A});
  record.Record("main", {"beta", 9, SHA_B});
  record.Record("main", {"live", 2, SHA_B});  // lower: kept as it was
  EXPECT_EQ(record.Find("main", "live").value()->sequence, 3);
  // The lower record came with another digest, so this shows that sequence and digest stay
  // together as a pair when it is ignored.
  EXPECT_EQ(record.Find("main", "live").value()->sha256, SHA_A);
  EXPECT_EQ(record.Find("main", "beta").value()->sequence, 9);
  EXPECT_FALSE(record.Find("other", "live").value());
  record.Record("main", {"live", 4, SHA_B});
  // Two entries remain after four calls for "main": a higher sequence replaces its channel's entry
  // instead of adding a second one, which the parser would refuse as listed twice.
  EXPECT_EQ(AcceptedSequences::Parse(ContentFiles::ReadIfExists(record.PathOf("main")).value()).value().size(), 2u);
  EXPECT_EQ(record.Find("main", "live").value()->sequence, 4);
}

// Reading a damaged record as empty would silently drop the sequence floor that CheckFetched takes
// from it, so Find must report the damage.
TEST_F(Sequences, ADamagedRecordIsAFailureNotAnEmptyOne) {
  const AcceptedSequences record(folder_.string());
  fs::create_directories(folder_);
  // An empty channel is a valid entry, standing for no channel. The cases that use it therefore
  // get past the name check and fail on the sequence, the digest or the duplicate.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{", "not JSON"},
      {R"({"format": 2, "channels": []})", "format 1"},
      {R"({"format": 1})", "\"channels\" must be a list"},
      {R"({"format": 1, "channels": [{"channel": "live", "sequence": 1}]})", "needs \"channel\", \"sequence\" and \"sha256\""},
      {R"({"format": 1, "channels": [{"channel": "a b", "sequence": 1, "sha256": ")" + SHA_A + R"("}]})", "not a channel name"},
      {R"({"format": 1, "channels": [{"channel": "", "sequence": -4, "sha256": ")" + SHA_A + R"("}]})", "out of range"},
      {R"({"format": 1, "channels": [{"channel": "", "sequence": 1, "sha256": "x"}]})", "not 64 hex digits"},
      {R"({"format": 1, "channels": [{"channel": "", "sequence": 1, "sha256": ")" + SHA_A + R"("}, {"channel": "", "sequence": 2, "sha256": ")" + SHA_A + R"("}]})",
       "listed twice"},
  };
  for (const auto& [text, message] : cases) {
    ContentFiles::WriteAtomically(record.PathOf("main"), text);
    const auto found = record.Find("main", "live");
    ASSERT_FALSE(found) << text;
    EXPECT_THAT(found.error(), HasSubstr(message));
    EXPECT_THAT(found.error(), HasSubstr("is damaged"));
  }
  // Recording over a damaged record replaces it.
  record.Record("main", {"live", 5, SHA_A});
  EXPECT_EQ(record.Find("main", "live").value()->sequence, 5);
}

// Three floors are set up at different heights, so that a message tells which one refused: 2 for
// the package, 4 for the catalog in use and 6 for the record.
TEST_F(Sequences, AFetchedCatalogIsBoundToTheChannelTheSequenceFloorsAndTheClock) {
  const AcceptedSequences record(folder_.string());
  const auto catalog = [](std::int64_t sequence, const std::string& channel, const std::string& expires = "") {
    ContentCatalog c;
    c.id = "main";
    c.sequence = sequence;
    c.channel = channel;
    c.expires = expires;
    return c;
  };
  CatalogInUse inUse;
  inUse.package = std::make_shared<const ContentCatalog>(catalog(2, "live"));
  inUse.packageSha256 = SHA_A;
  inUse.catalog = catalog(4, "live");
  inUse.sha256 = SHA_B;
  record.Record("main", {"live", 6, std::string(64, 'c')});
  const std::int64_t now = 1893456000;

  struct Case {
    ContentCatalog fetched;
    std::string sha256;
    std::string refusal;  // empty: accepted
  };
  // The floors are tried in that order, each one completely before the next. Sequence 1 is below
  // all three and names the package; sequence 4 equals the catalog in use and is reported there,
  // although it is also below the recorded 6. An equal sequence passes only with the same digest,
  // as 6 with 'c' does.
  const std::vector<Case> cases = {
      {catalog(7, "live"), std::string(64, 'd'), ""},
      {catalog(6, "live"), std::string(64, 'c'), ""},
      {catalog(7, "beta"), std::string(64, 'd'), "the catalog is on channel 'beta', this client on channel 'live'"},
      {catalog(7, ""), std::string(64, 'd'), "the catalog is on no channel, this client on channel 'live'"},
      {catalog(1, "live"), std::string(64, 'd'), "its sequence 1 is lower than 2 of the package's catalog (an older catalog)"},
      {catalog(3, "live"), std::string(64, 'd'), "its sequence 3 is lower than 4 of the catalog in use (an older catalog)"},
      {catalog(5, "live"), std::string(64, 'd'), "its sequence 5 is lower than 6 of the highest catalog accepted before (an older catalog)"},
      {catalog(4, "live"), std::string(64, 'd'), "its sequence 4 is the sequence 4 of the catalog in use, but the bytes differ"},
      {catalog(6, "live"), std::string(64, 'd'), "its sequence 6 is the sequence 6 of the highest catalog accepted before, but the bytes differ"},
      {catalog(7, "live", "2030-01-01T00:00:00Z"), std::string(64, 'd'), "the catalog expired at 2030-01-01T00:00:00Z (it is 2030-01-01T00:00:00Z)"},
      {catalog(7, "live", "2030-01-01T00:00:01Z"), std::string(64, 'd'), ""},
  };
  for (const Case& c : cases) {
    // The clock is passed in, so expiry can be tested to the second: an expiry equal to now is
    // already expired, and one second later is still accepted.
    const Result<void> result = CatalogTrust::CheckFetched(c.fetched, c.sha256, inUse, record, now);
    if (c.refusal.empty()) {
      EXPECT_TRUE(result) << result.error();
    } else {
      EXPECT_EQ(result.error(), c.refusal);
    }
  }
}

}  // namespace
