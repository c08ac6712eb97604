#pragma once
// The one rule for local file addresses, shared by web requests and the asset service:
// "file://" + path (scheme in any case), "file://localhost" + path, or a plain path. The path is
// taken as it stands, without percent-decoding: such addresses are built by prefixing a path, so
// a path with a space or a '%' in it reads the file it names.
#include <string>

class FileAddress {
 public:
  FileAddress() = delete;

  static bool IsFileAddress(const std::string& address) {
    static constexpr char kScheme[] = "file://";
    if (address.size() < 7) return false;
    for (std::size_t i = 0; i < 7; ++i) {
      const char c = address[i] >= 'A' && address[i] <= 'Z' ? static_cast<char>(address[i] - 'A' + 'a') : address[i];
      if (c != kScheme[i]) return false;
    }
    return true;
  }

  // The path a local address names; a plain path is returned as it is.
  static std::string PathOf(const std::string& address) {
    if (!IsFileAddress(address)) return address;
    std::string path = address.substr(7);
    if (path.rfind("localhost/", 0) == 0) path.erase(0, 9);
    return path;
  }
};
