/*
 * Builds query strings and form bodies in layers: PercentEncode handles one text, EncodeForm joins
 * encoded pairs, and BuildQuery places the result between an address's query and its fragment.
 */
#include "platform/web/UrlEncoding.h"

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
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
