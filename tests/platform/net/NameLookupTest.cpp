// Hosts as Connect receives them: which are literal addresses (no lookup), and the system
// resolver's answers for a name that resolves and one that cannot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/NameLookup.h"

namespace {

TEST(NameLookupTest, LiteralAddressesAreRecognisedWithoutALookup) {
  struct Row {
    const char* host;
    const char* address;  // null: not a literal, a name to look up
  };
  const std::vector<Row> rows = {
      {"127.0.0.1", "127.0.0.1"},
      {"10.1.2.3", "10.1.2.3"},
      {"::1", "::1"},
      {"[::1]", "::1"},
      {"[2001:db8::7]", "2001:db8::7"},
      {"[127.0.0.1]", nullptr},  // brackets belong to IPv6
      {"localhost", nullptr},
      {"game.example", nullptr},
      {"[::1", nullptr},
      {"::1]", nullptr},
      {"[]", nullptr},
      {"", nullptr},
      {"1.2.3.4.5", nullptr},
  };
  EXPECT_FALSE(NameLookup::Literal(std::string("127.0.0.1\0junk", 14)).has_value());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.host);
    const auto address = NameLookup::Literal(row.host);
    if (row.address == nullptr) {
      EXPECT_FALSE(address.has_value());
    } else {
      ASSERT_TRUE(address.has_value());
      EXPECT_EQ(address->to_string(), row.address);
    }
  }
}

TEST(NameLookupTest, TheSystemResolverAnswersForLocalhostAndFailsForAnInvalidName) {
  std::error_code error;
  const auto endpoints = NameLookup::System("localhost", 4321, error);
  ASSERT_FALSE(error) << error.message();
  ASSERT_FALSE(endpoints.empty());
  for (const auto& endpoint : endpoints) {
    EXPECT_EQ(endpoint.port(), 4321);
    EXPECT_TRUE(endpoint.address().is_loopback()) << endpoint.address().to_string();
  }
  NameLookup::System("no-such-host.invalid", 80, error);
  EXPECT_TRUE(error);
}

}  // namespace
