/*
 * Checks how ByteRange::Parse turns a range header and a file size into a whole file, one part
 * with inclusive bounds, or an unsatisfiable range, using a table of headers with their expected
 * results.
 */
#include "platform/web/ByteRange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Kind = ByteRange::Kind;

// An end past the file is cut back: 90-500 of 100 bytes gives 90 to 99. A suffix counts from the
// end, so -10 gives 90 to 99 too. A start at or past the size cannot be satisfied, while
// malformed, reversed or multi-part headers fall back to the whole file.
TEST(ByteRange, ReadsOnePartAndSendsTheWholeFileForAnythingElse) {
  struct Case {
    std::string header;
    std::uint64_t size;
    Kind kind;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
  };
  const std::vector<Case> cases = {
      {"", 100, Kind::kWhole},
      {"bytes=0-", 100, Kind::kPart, 0, 99},
      {"bytes=10-", 100, Kind::kPart, 10, 99},
      {"bytes=10-19", 100, Kind::kPart, 10, 19},
      {"bytes=10-10", 100, Kind::kPart, 10, 10},
      {"bytes=90-500", 100, Kind::kPart, 90, 99},
      {"bytes=99-", 100, Kind::kPart, 99, 99},
      {"bytes=-10", 100, Kind::kPart, 90, 99},
      {"bytes=-500", 100, Kind::kPart, 0, 99},
      {"Bytes = 5 - 6 ", 100, Kind::kPart, 5, 6},
      {"bytes=100-", 100, Kind::kUnsatisfiable},
      {"bytes=200-300", 100, Kind::kUnsatisfiable},
      {"bytes=-0", 100, Kind::kUnsatisfiable},
      {"bytes=0-", 0, Kind::kUnsatisfiable},
      {"bytes=-5", 0, Kind::kUnsatisfiable},
      {"bytes=0-1,5-6", 100, Kind::kWhole},
      {"bytes=20-10", 100, Kind::kWhole},
      {"bytes=10", 100, Kind::kWhole},
      {"bytes=-", 100, Kind::kWhole},
      {"bytes=+5-", 100, Kind::kWhole},
      {"bytes=a-b", 100, Kind::kWhole},
      {"bytes=99999999999999999999-", 100, Kind::kWhole},
      {"items=0-5", 100, Kind::kWhole},
      {"0-5", 100, Kind::kWhole},
  };
  for (const Case& c : cases) {
    const ByteRange range = ByteRange::Parse(c.header, c.size);
    EXPECT_EQ(range.kind(), c.kind) << c.header;
    // The bounds are compared just for parts.
    if (c.kind != Kind::kPart || range.kind() != Kind::kPart) continue;
    EXPECT_EQ(range.first(), c.first) << c.header;
    EXPECT_EQ(range.last(), c.last) << c.header;
    // Both ends are included, so 10-19 is 10 bytes.
    EXPECT_EQ(range.length(), c.last - c.first + 1) << c.header;
  }
}

}  // namespace
