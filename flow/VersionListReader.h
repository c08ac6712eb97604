#pragma once
#include <string_view>

#include "flow/VersionListDocument.h"

class JsonValue;

// Reads the version list (the unscrambled text served by ConfigList's address).
//
// The document is one JSON object with the keys "AppName", "AppleID", "OpenLog",
// "CenterServerURL" and the required "VersionList", a list of objects, each read as a
// CSVersionInfo. Keys are case-sensitive and unknown keys are ignored.
//
// The version manager keys its table of versions by "version", so a list in which an entry has
// no string "version", or two entries share one, is refused as a whole instead of letting one
// entry silently hide another.
class VersionListReader {
 public:
  // Throws FormatError naming the problem when `text` is not JSON, not an object, has no list
  // "VersionList", or that list has an entry that is not an object, lacks a string "version" or
  // repeats one.
  static VersionListDocument Read(std::string_view text);
  // As above, for a document already parsed.
  static VersionListDocument Read(const JsonValue& document);
};
