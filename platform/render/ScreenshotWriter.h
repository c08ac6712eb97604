#pragma once
#include <filesystem>
#include <string>

class Texture;

// Writes numbered screenshots into a folder: NNNN-<what>.png, numbered from 0000 in the order
// they are taken. `what` is kept to letters, digits, '.', '_' and '-' (anything else becomes
// '_'; the number in front keeps a leading dot from hiding the file), so a caption never leaves
// the folder or breaks a shell glob.
class ScreenshotWriter {
 public:
  // Creates the folder (and its parents) when missing; std::runtime_error when it cannot.
  explicit ScreenshotWriter(std::filesystem::path folder);

  // Encodes and writes one picture; returns its path. std::runtime_error when writing fails.
  std::filesystem::path Write(const Texture& picture, const std::string& what);

  const std::filesystem::path& folder() const { return folder_; }
  int count() const { return next_; }

  static std::string SafeName(const std::string& what);

 private:
  std::filesystem::path folder_;
  int next_ = 0;
};
