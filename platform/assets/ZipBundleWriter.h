#pragma once
// Writes bundle files: zip archives whose bytes depend only on the entries given (fixed entry
// times and attributes, entries in the given order), so the same content gives the same file and
// the same SHA-256.
#include <string>
#include <utility>
#include <vector>

class ZipBundleWriter {
 public:
  using Entry = std::pair<std::string, std::string>;  // name inside the archive, bytes

  ZipBundleWriter() = delete;

  // Replaces `path`. std::runtime_error naming the file and the archive library's reason;
  // std::invalid_argument for no entries or an entry name used twice.
  static void Write(const std::string& path, const std::vector<Entry>& entries);
};
