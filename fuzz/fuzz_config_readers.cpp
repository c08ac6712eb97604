// Feeds arbitrary bytes to the JSON facade and to both start-up document readers. Each may refuse
// the input with FormatError, the one error they document; any other exception, a crash, or a
// broken invariant of an accepted document is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "device/ClientParams.h"
#include "flow/CSVersionInfo.h"
#include "flow/ClientConfigReader.h"
#include "flow/VersionListReader.h"
#include "platform/core/Errors.h"
#include "platform/core/JsonValue.h"

namespace {

// Touches every part of an accepted tree so that its accessors and Describe() run on fuzzed data.
void Walk(const JsonValue& value, std::size_t depth) {
  if (depth > JsonValue::MAX_DEPTH) std::abort();
  (void)value.Describe();
  if (value.IsList()) {
    for (std::size_t i = 0; i < value.Size(); ++i) Walk(value.At(i), depth + 1);
  } else if (value.IsDictionary()) {
    for (const JsonValue::Member& member : value.Members()) {
      // Find() must agree with Members(): keys are unique, so it returns this very value.
      if (value.Find(member.first) != &member.second) std::abort();
      Walk(member.second, depth + 1);
    }
    (void)CSVersionInfo(value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  try {
    Walk(JsonValue::Parse(text), 1);
  } catch (const FormatError&) {
  }

  try {
    ClientParams params;
    ClientConfigReader::Apply(text, params);
  } catch (const FormatError&) {
  }

  try {
    const VersionListDocument document = VersionListReader::Read(text);
    // Versions are unique, so each entry is the one found for its own version.
    for (const CSVersionInfo& entry : document.Entries) {
      if (!entry.AppVersion() || document.FindEntry(entry.AppVersion()) != &entry) std::abort();
    }
  } catch (const FormatError&) {
  }
  return 0;
}
