#pragma once
#include <string_view>

#include "device/ClientParams.h"

class JsonValue;

// Reads the client configuration (the unscrambled text of the package's CClientInfo.json) into
// ClientParams.
//
// The document is one JSON object. Its keys are visited in the order ConfigList, CenterServerURL,
// AppVersion, ServerList, Platform, Channel; a field changes only when its key is present. Keys
// are case-sensitive and unknown keys are ignored.
//   - String fields take the value when it is a JSON string and become none for any other kind.
//   - Platform and Channel take the value as a signed 32-bit integer: integers as they are;
//     fractions rounded to nearest, halves to even; a string made of an optional '+' or '-' and
//     then one or more ASCII digits (no spaces, no decimal point, no exponent); true as 1; false
//     and null as 0. Anything else, or a result outside the 32-bit range, throws FormatError and
//     ends the reading: fields visited before it keep their new values, later ones are untouched.
class ClientConfigReader {
 public:
  // Throws FormatError when `text` is not JSON or not an object, or as described above.
  static void Apply(std::string_view text, ClientParams& params);
  // Throws FormatError when `document` is not a dictionary, or as described above.
  static void Apply(const JsonValue& document, ClientParams& params);
};
