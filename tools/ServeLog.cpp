#include "tools/ServeLog.h"

void ServeLog::Line(std::string_view text) { Lines({std::string(text)}); }

void ServeLog::Lines(const std::vector<std::string>& texts) {
  std::string lines;
  for (const std::string& text : texts) {
    lines += "serve: ";
    lines += text;
    lines.push_back('\n');
  }
  MutexLock lock(mutex_);
  std::fwrite(lines.data(), 1, lines.size(), out_);
  std::fflush(out_);
}

std::string ServeLog::Escape(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, UTF-8 bytes are negative and would pass the c < 0x20 test below.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      // Byte 0x1B splits into 1 and 11, giving \x1b.
      out.push_back(HEX[c >> 4]);
      out.push_back(HEX[c & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}
