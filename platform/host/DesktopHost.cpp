#include "platform/host/DesktopHost.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/core/Errors.h"

namespace {

using Digest = std::array<std::uint8_t, 32>;

// OpenSSL's one-shot HMAC; a keyed hash, so the machine id itself cannot be read back.
Digest HmacSha256(const std::string& key, const std::string& message) {
  Digest digest{};
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
           message.size(), digest.data(), &length) == nullptr ||
      length != digest.size()) {
    throw std::runtime_error("HMAC-SHA256 failed");
  }
  return digest;
}

std::string Hex(const std::uint8_t* data, std::size_t size) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text += DIGITS[data[i] >> 4];
    text += DIGITS[data[i] & 0xf];
  }
  return text;
}

// Fixed for this application, so the id says nothing about the machine id to anyone holding
// ids that other software derived from it.
constexpr const char* DEVICE_ID_KEY = "client-shell desktop device id";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string ReadFile(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw std::system_error(errno, std::generic_category(), "cannot open host answers file '" + path + "'");
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
  // fread returns 0 both at the end and on an error; without this check a partly read file would
  // pass for a whole one.
  if (std::ferror(file.get())) {
    throw std::system_error(errno, std::generic_category(), "cannot read host answers file '" + path + "'");
  }
  return text;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  // A first position was found, so a last one exists too. For "  ab\n" they are 2 and 3, which
  // gives length 2.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Tries the machine id file, then the host name, then a constant, so DeviceIdFrom gets a non-empty
// text in each case.
std::string MachineIdentity() {
  if (std::unique_ptr<std::FILE, FileCloser> file{std::fopen("/etc/machine-id", "rb")}) {
    char buffer[128] = {};
    const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, file.get());
    const std::string id = Trimmed(std::string(buffer, got));
    if (id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) return id;
  }
  char name[256] = {};
  // The call is offered one byte less than the buffer holds, so the last byte stays zero even if a
  // long name is cut without a terminator.
  if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') return name;
  return "localhost";
}

std::string SystemModel() {
  utsname names{};
  if (uname(&names) != 0) return "unknown";
  return std::string(names.sysname) + " " + names.machine;
}

std::string Locale() {
  // The order follows POSIX, where LC_ALL overrides LC_MESSAGES and that overrides LANG. An empty
  // variable counts as unset.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "";
}

// zh_TW, zh_HK and zh_MO (with any encoding or modifier), or any locale naming the Hant script.
bool IsTraditionalChinese(std::string locale) {
  for (char& c : locale) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '-') c = '_';
  }
  if (locale.find("hant") != std::string::npos) return true;
  for (const char* region : {"zh_tw", "zh_hk", "zh_mo"}) {
    // The region must end the name or be followed by an encoding or modifier: zh_tw.utf-8 has a
    // dot at index 5 and matches, zh_twx does not.
    if (locale.rfind(region, 0) == 0 && (locale.size() == 5 || locale[5] == '.' || locale[5] == '@')) return true;
  }
  return false;
}

std::string TypeName(const nlohmann::json& value) { return value.type_name(); }

constexpr const char* EVENTS_MEMBER = "@events";

// A malformed event throws FormatError with its position in the list, counted from 1, so the list
// is taken whole or not at all.
std::vector<HostEvent> ReadEvents(const nlohmann::json& list, const std::string& origin) {
  const std::string where = origin + ", \"" + EVENTS_MEMBER + "\"";
  if (!list.is_array()) throw FormatError(where + " must be a list of events, not " + TypeName(list));
  std::vector<HostEvent> events;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& item = list[i];
    const std::string at = where + " event " + std::to_string(i + 1) + ": ";
    if (!item.is_object()) throw FormatError(at + "an event is an object, not " + TypeName(item));
    HostEvent event;
    bool hasAt = false;
    bool hasEntry = false;
    for (const auto& [name, value] : item.items()) {
      if (name == "at") {
        if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0) {
          throw FormatError(at + "\"at\" must be a number of seconds, 0 or more");
        }
        event.at = value.get<double>();
        hasAt = true;
      } else if (name == "entry") {
        if (!value.is_string() || value.get<std::string>().empty()) {
          throw FormatError(at + "\"entry\" must be a non-empty string");
        }
        event.entry = value.get<std::string>();
        hasEntry = true;
      } else if (name == "text") {
        if (!value.is_string()) throw FormatError(at + "\"text\" must be a string, not " + TypeName(value));
        event.text = value.get<std::string>();
      } else {
        // A misspelt member is an error instead of being ignored. Only "text" may be left out.
        throw FormatError(at + "unknown member \"" + name + "\" (use at, entry and text)");
      }
    }
    if (!hasAt || !hasEntry) throw FormatError(at + "an event needs \"at\" and \"entry\"");
    events.push_back(std::move(event));
  }
  // Stable, so events with equal times keep their order in the list: times 2, 1, 2 come out as the
  // second event, the first, the third.
  std::stable_sort(events.begin(), events.end(), [](const HostEvent& a, const HostEvent& b) { return a.at < b.at; });
  return events;
}

}  // namespace

DesktopHost::DesktopHost(const std::string& answersFile) {
  // With an empty path nothing is loaded, which leaves the built-in methods to answer.
  if (!answersFile.empty()) Load(ReadFile(answersFile), "host answers file '" + answersFile + "'");
}

DesktopHost::DesktopHost(FromText, const std::string& text, const std::string& origin) { Load(text, origin); }

std::unique_ptr<DesktopHost> DesktopHost::FromJsonText(const std::string& text) {
  return std::unique_ptr<DesktopHost>(new DesktopHost(FromText{}, text, "host answers text"));
}

// Both constructors run this, so a FormatError leaves through the constructor and no half-filled
// host remains. The origin serves only to name the source in messages.
void DesktopHost::Load(const std::string& text, const std::string& origin) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw FormatError(origin + " is not JSON: " + e.what());
  }
  if (!document.is_object()) {
    throw FormatError(origin + " must hold an object mapping method names to answers, not " + TypeName(document));
  }
  for (const auto& [method, value] : document.items()) {
    // This member name is reserved for the event list, so a method called "@events" cannot be
    // given an answer.
    if (method == EVENTS_MEMBER) {
      events_ = ReadEvents(value, origin);
      continue;
    }
    const std::string where = origin + ", method '" + method + "': ";
    Answer answer;
    // A bare string is the short form: only the text is set and kind keeps its default.
    if (value.is_string()) {
      answer.text = value.get<std::string>();
    } else if (value.is_object() && value.size() == 1) {
      // The single member's name decides the kind of answer. An object with both "result" and
      // "error" has size 2 and ends in the last branch, which throws.
      const auto member = value.begin();
      const std::string& kind = member.key();
      const nlohmann::json& content = member.value();
      if (kind == "result" || kind == "error") {
        if (!content.is_string()) throw FormatError(where + "\"" + kind + "\" must be a string, not " + TypeName(content));
        answer.kind = kind == "result" ? Answer::Kind::Result : Answer::Kind::Error;
        answer.text = content.get<std::string>();
      } else if (kind == "byFirstArgument") {
        if (!content.is_object()) throw FormatError(where + "\"byFirstArgument\" must be an object, not " + TypeName(content));
        answer.kind = Answer::Kind::ByFirstArgument;
        for (const auto& [argument, result] : content.items()) {
          if (!result.is_string()) {
            throw FormatError(where + "the result for first argument '" + argument + "' must be a string, not " +
                              TypeName(result));
          }
          answer.byFirstArgument[argument] = result.get<std::string>();
        }
      } else {
        throw FormatError(where + "unknown answer kind \"" + kind + "\" (use result, error or byFirstArgument)");
      }
    } else {
      throw FormatError(where + "the answer must be a string or an object with one of result, error or "
                                "byFirstArgument, not " +
                        (value.is_object() ? std::string("an object with ") + std::to_string(value.size()) + " members"
                                           : TypeName(value)));
    }
    answers_[method] = std::move(answer);
  }
}

bool DesktopHost::HasActivity() const { return true; }

std::string DesktopHost::Call(const std::string& method, const std::vector<Value>& args) {
  HostCall call{method, {}};
  for (const Value& arg : args) call.args.push_back(RenderArgument(arg));
  {
    MutexLock lock(callsMutex_);
    calls_.push_back(call);
  }
  if (auto it = answers_.find(method); it != answers_.end()) return Answered(method, it->second, call.args);
  std::string result;
  if (BuiltIn(method, result)) return result;
  throw HostCallError("no host method named '" + method + "'");
}

std::string DesktopHost::Answered(const std::string& method, const Answer& answer,
                                  const std::vector<std::string>& args) {
  switch (answer.kind) {
    case Answer::Kind::Result: return answer.text;
    case Answer::Kind::Error: throw HostCallError(answer.text);
    case Answer::Kind::ByFirstArgument: {
      if (args.empty()) throw HostCallError("host method '" + method + "' answers by its first argument but got none");
      // The keys are matched against the text from RenderArgument, so both the integer 5 and the
      // string "5" find the key "5".
      auto it = answer.byFirstArgument.find(args.front());
      if (it == answer.byFirstArgument.end()) {
        throw HostCallError("host method '" + method + "' has no answer for first argument '" + args.front() + "'");
      }
      return it->second;
    }
  }
  throw std::logic_error("unhandled host answer kind");
}

// The return value says whether the method is known and the text goes out through result, because
// an empty string is a valid answer, as initSDK shows.
bool DesktopHost::BuiltIn(const std::string& method, std::string& result) {
  if (method == "getSystemModel") {
    result = SystemModel();
  } else if (method == "getDeviceBrand") {
    result = "Desktop";
  } else if (method == "getPhoneType") {
    result = "desktop";
  } else if (method == "getDeviceId") {
    result = DeviceIdFrom(MachineIdentity());
  } else if (method == "isSimpDeviceLanguage") {
    // Whatever is not recognised as Traditional Chinese gives "1", including an empty locale or
    // en_US.
    result = IsTraditionalChinese(Locale()) ? "0" : "1";
  } else if (method == "initSDK") {
    result = "";
  } else {
    return false;
  }
  return true;
}

std::vector<HostCall> DesktopHost::Calls() const {
  MutexLock lock(callsMutex_);
  return calls_;
}

void DesktopHost::ClearCalls() {
  MutexLock lock(callsMutex_);
  calls_.clear();
}

// The text serves matching and the record and cannot be turned back into a value: strings get no
// quotes, so nil and the string "nil" look alike.
std::string DesktopHost::RenderArgument(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Nil: return "nil";
    case Value::Kind::Boolean: return value.AsBoolean() ? "true" : "false";
    case Value::Kind::Integer: return std::to_string(value.AsInteger());
    case Value::Kind::Number: {
      char buffer[64];
      // to_chars writes the shortest text that reads back as the same double, whatever the locale:
      // 0.5 gives "0.5", and 3.0 gives "3", just like the integer 3.
      const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.AsNumber());
      return error == std::errc() ? std::string(buffer, end) : std::string("number");
    }
    case Value::Kind::String: return value.AsString();
    case Value::Kind::Bytes: {
      const Bytes& bytes = value.AsBytes();
      return "bytes:" + Hex(bytes.data.data(), bytes.data.size());
    }
    // Only the kind is named, so two different objects render alike.
    case Value::Kind::Object:
    case Value::Kind::Script:
    case Value::Kind::Record: return Value::KindName(value.kind());
  }
  return Value::KindName(value.kind());
}

std::string DesktopHost::DeviceIdFrom(const std::string& machineIdentity) {
  const Digest digest = HmacSha256(DEVICE_ID_KEY, machineIdentity);
  // Keeps 6 of the 32 digest bytes as 12 hexadecimal digits, 20 characters with the prefix. The
  // same identity gives the same id on each run; changing the key or this length changes the ids.
  return "desktop-" + Hex(digest.data(), 6);
}
