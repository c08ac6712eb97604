/*
 * Checks how a local address becomes a file path and how Result reports success and failure. One
 * table of addresses runs through both FileAddress::PathOf and PathRules::LocalPathOf, so a form
 * listed there cannot be read in two ways. The Result tests use int, void and a move-only pointer
 * as value types.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/PathRules.h"
#include "platform/core/FileAddress.h"
#include "platform/core/Result.h"

namespace {

// Web requests and the asset service read local addresses by this one rule.
TEST(FileAddress, OneRuleForLocalAddresses) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"file:///data/pkg/a.zip", "/data/pkg/a.zip"},
      {"FILE:///data/pkg/a.zip", "/data/pkg/a.zip"},
      {"file://localhost/data/pkg/a.zip", "/data/pkg/a.zip"},
      {"file:///data/with space/100%.zip", "/data/with space/100%.zip"},
      {"/data/pkg/a.zip", "/data/pkg/a.zip"},
      {"relative/a.zip", "relative/a.zip"},
      {"file://localhostfile", "localhostfile"},
  };
  for (const auto& [address, path] : cases) {
    EXPECT_EQ(FileAddress::PathOf(address), path) << address;
    EXPECT_EQ(PathRules::LocalPathOf(address), path) << address;
  }
  EXPECT_TRUE(FileAddress::IsFileAddress("File://x"));
  EXPECT_FALSE(FileAddress::IsFileAddress("http://x"));
  // One slash after the colon is not enough to count as a file address.
  EXPECT_FALSE(FileAddress::IsFileAddress("file:/x"));
}

// The one result type of predictable failures: reading the value of a failure is a broken
// invariant, and a move-only value moves out whole.
TEST(Result, FailureKeepsItsTextAndRefusesItsValue) {
  const Result<int> failed = Failure{"cannot open 'x': No such file or directory"};
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error(), "cannot open 'x': No such file or directory");
  EXPECT_THROW((void)failed.value(), std::logic_error);

  const Result<void> refused = Failure{"not a directory"};
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error(), "not a directory");
  EXPECT_THROW(refused.value(), std::logic_error);
  const Result<void> done;
  EXPECT_TRUE(done);
  EXPECT_EQ(done.error(), "");
  EXPECT_NO_THROW(done.value());
}

TEST(Result, MoveOnlyValueMovesOut) {
  Result<std::unique_ptr<int>> held = std::make_unique<int>(7);
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(held.error(), "");
  // The result must be an rvalue here, because a unique_ptr cannot be copied out of it.
  std::unique_ptr<int> taken = std::move(held).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);

  Result<std::unique_ptr<int>> failed = Failure{"gone"};
  EXPECT_THROW((void)std::move(failed).value(), std::logic_error);
}

}  // namespace
