#pragma once
// A bundle file opened for reading: a zip archive whose entries are read by name, into memory.
// Nothing is ever extracted to a path, so entry names cannot reach the file system.
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZipBundle {
 public:
  // std::runtime_error naming the file and the archive library's reason.
  explicit ZipBundle(const std::string& path);

  // The entry's bytes, by exact name; nullopt when the archive has no such entry.
  // std::runtime_error when it is there but cannot be read (a damaged archive, a bad checksum).
  std::optional<std::string> Read(const std::string& entryName) const;

 private:
  struct ArchiveClose {
    void operator()(void* archive) const;
  };
  std::string path_;
  std::unique_ptr<void, ArchiveClose> archive_;
};
