#include "platform/host/DesktopHost.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/Errors.h"

namespace {

using Digest = std::array<std::uint8_t, 32>;

Digest Sha256(const std::string& data) {
  static constexpr std::uint32_t K[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

  std::string message = data;
  const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
  message += static_cast<char>(0x80);
  while (message.size() % 64 != 56) message += '\0';
  for (int shift = 56; shift >= 0; shift -= 8) message += static_cast<char>((bits >> shift) & 0xff);

  for (std::size_t chunk = 0; chunk < message.size(); chunk += 64) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      w[i] = 0;
      for (int b = 0; b < 4; ++b) w[i] = (w[i] << 8) | static_cast<std::uint8_t>(message[chunk + 4 * i + b]);
    }
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 = k + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
      const std::uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      k = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
  }

  Digest digest{};
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

// Keys longer than one block are not needed here, so they are not supported.
Digest HmacSha256(const std::string& key, const std::string& message) {
  if (key.size() > 64) throw std::logic_error("HMAC keys longer than 64 bytes are not supported");
  std::string block = key;
  block.resize(64, '\0');
  std::string inner(64, '\0');
  std::string outer(64, '\0');
  for (int i = 0; i < 64; ++i) {
    inner[i] = static_cast<char>(block[i] ^ 0x36);
    outer[i] = static_cast<char>(block[i] ^ 0x5c);
  }
  const Digest innerDigest = Sha256(inner + message);
  return Sha256(outer + std::string(innerDigest.begin(), innerDigest.end()));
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
  if (std::ferror(file.get())) {
    throw std::system_error(errno, std::generic_category(), "cannot read host answers file '" + path + "'");
  }
  return text;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string MachineIdentity() {
  if (std::unique_ptr<std::FILE, FileCloser> file{std::fopen("/etc/machine-id", "rb")}) {
    char buffer[128] = {};
    const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, file.get());
    const std::string id = Trimmed(std::string(buffer, got));
    if (id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) return id;
  }
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') return name;
  return "localhost";
}

std::string SystemModel() {
  utsname names{};
  if (uname(&names) != 0) return "unknown";
  return std::string(names.sysname) + " " + names.machine;
}

std::string Locale() {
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
    if (locale.rfind(region, 0) == 0 && (locale.size() == 5 || locale[5] == '.' || locale[5] == '@')) return true;
  }
  return false;
}

std::string TypeName(const nlohmann::json& value) { return value.type_name(); }

}  // namespace

DesktopHost::DesktopHost(const std::string& answersFile) {
  if (!answersFile.empty()) Load(ReadFile(answersFile), "host answers file '" + answersFile + "'");
}

DesktopHost::DesktopHost(FromText, const std::string& text, const std::string& origin) { Load(text, origin); }

std::unique_ptr<DesktopHost> DesktopHost::FromJsonText(const std::string& text) {
  return std::unique_ptr<DesktopHost>(new DesktopHost(FromText{}, text, "host answers text"));
}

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
    const std::string where = origin + ", method '" + method + "': ";
    Answer answer;
    if (value.is_string()) {
      answer.text = value.get<std::string>();
    } else if (value.is_object() && value.size() == 1) {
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
    std::lock_guard<std::mutex> lock(callsMutex_);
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
      auto it = answer.byFirstArgument.find(args.front());
      if (it == answer.byFirstArgument.end()) {
        throw HostCallError("host method '" + method + "' has no answer for first argument '" + args.front() + "'");
      }
      return it->second;
    }
  }
  throw std::logic_error("unhandled host answer kind");
}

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
    result = IsTraditionalChinese(Locale()) ? "0" : "1";
  } else if (method == "initSDK") {
    result = "";
  } else {
    return false;
  }
  return true;
}

std::vector<HostCall> DesktopHost::Calls() const {
  std::lock_guard<std::mutex> lock(callsMutex_);
  return calls_;
}

void DesktopHost::ClearCalls() {
  std::lock_guard<std::mutex> lock(callsMutex_);
  calls_.clear();
}

std::string DesktopHost::RenderArgument(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Nil: return "nil";
    case Value::Kind::Boolean: return value.AsBoolean() ? "true" : "false";
    case Value::Kind::Integer: return std::to_string(value.AsInteger());
    case Value::Kind::Number: {
      char buffer[64];
      const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.AsNumber());
      return error == std::errc() ? std::string(buffer, end) : std::string("number");
    }
    case Value::Kind::String: return value.AsString();
    case Value::Kind::Bytes: {
      const Bytes& bytes = value.AsBytes();
      return "bytes:" + Hex(bytes.data.data(), bytes.data.size());
    }
    case Value::Kind::Object:
    case Value::Kind::Script: return Value::KindName(value.kind());
  }
  return Value::KindName(value.kind());
}

std::string DesktopHost::DeviceIdFrom(const std::string& machineIdentity) {
  const Digest digest = HmacSha256(DEVICE_ID_KEY, machineIdentity);
  return "desktop-" + Hex(digest.data(), 6);
}
