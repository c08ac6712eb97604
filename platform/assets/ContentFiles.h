#pragma once
// Whole-file reads and crash-safe writes for the content cache and the content tool.
#include <optional>
#include <string>
#include <string_view>

class ContentFiles {
 public:
  ContentFiles() = delete;

  // Writes to a temporary file beside `path`, flushes it to the disk, renames it over `path` and
  // flushes the folder: a reader sees the old bytes or the new ones, never a part. The folder
  // must exist. std::runtime_error naming the file and the reason; the old file is then intact.
  static void WriteAtomically(const std::string& path, std::string_view bytes);

  // The whole file; nullopt when it does not exist. std::runtime_error when it exists but
  // cannot be read.
  static std::optional<std::string> ReadIfExists(const std::string& path);

  // Creates the folder and its parents; std::runtime_error when that fails.
  static void EnsureFolder(const std::string& path);

  // Flushes a folder's entries (after a rename into it); errors are ignored by design: the data
  // itself is already on the disk and the rename has happened.
  static void SyncFolder(const std::string& path);
};
