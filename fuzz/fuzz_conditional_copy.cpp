// Any text as the validators file kept beside a copy of a remote file: reading it never throws,
// and what it reads can be sent back as header values (no line break, no control byte, within
// the length limit) and is written out again as the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/assets/ConditionalCopy.h"
#include "platform/web/WebRequest.h"

namespace {
void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_conditional_copy: %s\n", what);
    std::abort();
  }
}

bool Sendable(const std::string& value) {
  if (value.size() > WebRequest::MAX_VALIDATOR) return false;
  for (const char c : value) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto record = ConditionalCopy::Parse(text);
  if (!record) return 0;
  Require(record->sha256.size() == 64, "a digest of another length was read");
  Require(!record->etag.empty() || !record->lastModified.empty(), "a record without validators was read");
  Require(Sendable(record->etag) && Sendable(record->lastModified), "a value that cannot be sent back was read");
  Require(ConditionalCopy::Format(*record) == text, "the record does not write out as the text it was read from");
  Require(WebRequest::IsSendableValidator(record->etag) || record->etag.empty(), "the web layer would not send the ETag");
  return 0;
}
