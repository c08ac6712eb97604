// The validators kept beside a copy of a remote file: their file's form, and that they are used
// only with the copy they describe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/ConditionalCopy.h"
#include "platform/assets/Sha256.h"

namespace {

namespace fs = std::filesystem;

// Checks two things: that the text form of a validators record survives writing and reading while
// malformed text is refused, and that a request carries the validators just when the copy on disk
// still has the digest in the record. The first test is pure text work. The second goes through
// real files in a folder of its own, where the record lies beside the copy under the copy's name
// plus ".validators".
const std::string DIGEST(64, 'c');

TEST(ConditionalCopyRecord, OnlyTheWrittenFormWithSendableValuesIsRead) {
  const ConditionalCopy::Record full{DIGEST, "\"5f1e-2a\"", "Tue, 05 Jan 2027 04:00:00 GMT"};
  // One validator is enough: the empty date still gets its line in the text and reads back as
  // empty. With both values empty the record is refused, as the "no validator" case shows.
  const ConditionalCopy::Record tagOnly{DIGEST, "W/\"x\"", ""};
  for (const auto& record : {full, tagOnly}) EXPECT_EQ(ConditionalCopy::Parse(ConditionalCopy::Format(record)), record);
  struct Case {
    std::string name;
    std::string text;
  };
  const std::vector<Case> refused = {
      {"empty", ""},
      {"no validator", "sha256 " + DIGEST + "\netag \nlast-modified \n"},
      {"digest in upper case", "sha256 " + std::string(64, 'C') + "\netag \"a\"\nlast-modified \n"},
      {"short digest", "sha256 abc\netag \"a\"\nlast-modified \n"},
      {"lines out of order", "etag \"a\"\nsha256 " + DIGEST + "\nlast-modified \n"},
      {"no final line break", "sha256 " + DIGEST + "\netag \"a\"\nlast-modified "},
      {"more after it", ConditionalCopy::Format(full) + "x\n"},
      {"a carriage return in a value", "sha256 " + DIGEST + "\netag \"a\"\r\nlast-modified \n"},
      {"a control byte in a value", "sha256 " + DIGEST + "\netag \"a\x01\"\nlast-modified \n"},
      {"an overlong value", "sha256 " + DIGEST + "\netag " + std::string(WebRequest::MAX_VALIDATOR + 1, 'a') + "\nlast-modified \n"},
  };
  for (const Case& c : refused) EXPECT_EQ(ConditionalCopy::Parse(c.text), std::nullopt) << c.name;
}

class ConditionalCopyFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Tests within one process
    // share the name, so SetUp clears the folder before creating it.
    folder_ = fs::temp_directory_path() / ("conditional-copy-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the next line reads it. Binary mode keeps "\n" as one byte, which the digest of the
  // text depends on.
  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  fs::path Copy() const { return folder_ / "main.hash"; }

  fs::path folder_;
};

TEST_F(ConditionalCopyFiles, ValidatorsAreSentOnlyWithTheCopyTheyDescribe) {
  const ConditionalCopy::Record record{Sha256::Hex("first\n"), "\"e1\"", "Tue, 05 Jan 2027 04:00:00 GMT"};
  Write(Copy(), "first\n");
  Write(Copy().string() + ".validators", ConditionalCopy::Format(record));
  const ConditionalCopy matching(Copy().string());
  EXPECT_TRUE(matching.HasValidators());
  const WebRequest::Options asked = matching.Conditional(WebRequest::Options{});
  EXPECT_EQ(asked.ifNoneMatch, "\"e1\"");
  EXPECT_EQ(asked.ifModifiedSince, "Tue, 05 Jan 2027 04:00:00 GMT");

  // The copy was replaced and the validators not (a crash between the two writes): none are sent.
  Write(Copy(), "second\n");
  const ConditionalCopy stale(Copy().string());
  EXPECT_FALSE(stale.HasValidators());
  const WebRequest::Options plain = stale.Conditional(WebRequest::Options{});
  EXPECT_EQ(plain.ifNoneMatch, "");
  EXPECT_EQ(plain.ifModifiedSince, "");

  // No copy at all, or a damaged validators file: none either.
  fs::remove(Copy());
  // The validators file from above is still there, so this shows that a record without its copy
  // counts for nothing.
  EXPECT_FALSE(ConditionalCopy(Copy().string()).HasValidators());
  // The copy again has the bytes the record described, which leaves the unreadable validators text
  // as the one reason for the refusal.
  Write(Copy(), "first\n");
  Write(Copy().string() + ".validators", "garbage");
  EXPECT_FALSE(ConditionalCopy(Copy().string()).HasValidators());
}

}  // namespace
