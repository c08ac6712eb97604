#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/assets/PathRules.h"
#include "platform/core/FileAddress.h"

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
  EXPECT_FALSE(FileAddress::IsFileAddress("file:/x"));
}

}  // namespace
