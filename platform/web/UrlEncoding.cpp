#include "platform/web/UrlEncoding.h"

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentEncode(std::string_view value) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (char ch : value) {
    // A plain char may be signed, and a negative value would index outside HEX. As unsigned, the
    // byte 0xC3 splits into 12 and 3 and becomes %C3.
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(HEX[c >> 4]);
      out.push_back(HEX[c & 0x0F]);
    }
  }
  return out;
}

std::string EncodeForm(const UrlParams& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // After the first field out is never empty, since '=' is written even for an empty name and
    // value.
    if (!out.empty()) out.push_back('&');
    out += PercentEncode(name);
    out.push_back('=');
    out += PercentEncode(value);
  }
  return out;
}

std::string FormUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

UrlParams DecodeForm(std::string_view body) {
  UrlParams fields;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view field = body.substr(start, end - start);
    start = end + 1;
    if (field.empty()) continue;
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) {
      fields.emplace_back(FormUnescape(field), std::string());
    } else {
      fields.emplace_back(FormUnescape(field.substr(0, equals)), FormUnescape(field.substr(equals + 1)));
    }
  }
  return fields;
}

std::string BuildQuery(std::string_view base, const UrlParams& params) {
  if (params.empty()) return std::string(base);
  const std::size_t hash = base.find('#');
  const std::string_view head = base.substr(0, hash);
  const std::string_view fragment = hash == std::string_view::npos ? std::string_view() : base.substr(hash);
  std::string out(head);
  // "a" gets '?', "a?x=1" gets '&', and "a?" or "a?x=1&" needs no separator. A '?' inside the
  // fragment does not count, because only head is searched.
  if (head.find('?') == std::string_view::npos) {
    out.push_back('?');
  } else if (out.back() != '?' && out.back() != '&') {
    out.push_back('&');
  }
  out += EncodeForm(params);
  out += fragment;
  return out;
}
