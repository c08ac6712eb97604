// Any request body through DecodeForm and any Range header through ByteRange, as `shell-tool
// serve` and the test server read them: decoding never fails, a decoded form encodes and
// decodes back to the same fields, and a part always lies inside the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/web/ByteRange.h"
#include "platform/web/UrlEncoding.h"

namespace {
void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_web_forms: %s\n", what);
    std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const UrlParams fields = DecodeForm(text);
  Require(DecodeForm(EncodeForm(fields)) == fields, "a decoded form did not survive encoding");
  for (const auto& [name, value] : fields) {
    Require(name.size() + value.size() <= size, "a field came out longer than the body");
  }

  // The first eight bytes (when there are that many) are the file size; the rest is the header.
  std::uint64_t fileSize = 1000;
  std::string_view header = text;
  if (size >= 8) {
    std::memcpy(&fileSize, data, 8);
    header.remove_prefix(8);
  }
  const ByteRange range = ByteRange::Parse(header, fileSize);
  if (range.kind() == ByteRange::Kind::kPart) {
    Require(range.first() <= range.last(), "a part ends before it starts");
    Require(range.last() < fileSize, "a part reaches past the end of the file");
    Require(range.length() == range.last() - range.first() + 1, "a part's length does not match its ends");
  }
  return 0;
}
