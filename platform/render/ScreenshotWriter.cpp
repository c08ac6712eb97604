/*
 * Saves pictures as numbered PNG files in one folder, which the constructor creates or rejects.
 * Write joins the counter and the cleaned caption into a name, then encodes, writes and renames.
 * The counter has no lock, so calls to Write must not overlap.
 */
#include "platform/render/ScreenshotWriter.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/core/Texture.h"

ScreenshotWriter::ScreenshotWriter(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error || !std::filesystem::is_directory(folder_)) {
    throw std::runtime_error("cannot make the screenshot folder '" + folder_.string() + "': " +
                             (error ? error.message() : std::string("not a folder")));
  }
}

std::string ScreenshotWriter::SafeName(const std::string& what) {
  std::string out;
  for (char c : what) {
    // Tested byte by byte: "a/b c" gives "a_b_c", and a three-byte UTF-8 character becomes three
    // underscores.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    out.push_back(ok ? c : '_');
  }
  if (out.empty()) out = "screen";
  return out.substr(0, 100);
}

std::filesystem::path ScreenshotWriter::Write(const Texture& picture, const std::string& what) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", next_);
  const std::filesystem::path path = folder_ / (std::string(number) + "-" + SafeName(what) + ".png");
  const std::string png = picture.EncodePng(true);
  // Written beside and renamed, so a reader never sees half a picture.
  const std::filesystem::path partial = path.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!out) throw std::runtime_error("cannot write the screenshot '" + partial.string() + "'");
  }
  std::error_code error;
  // Replaces a file of the same name, which a new writer can meet in an old folder because it
  // counts from 0000 again.
  std::filesystem::rename(partial, path, error);
  if (error) throw std::runtime_error("cannot write the screenshot '" + path.string() + "': " + error.message());
  // Advanced only after the rename, so a failed write leaves its number to the next picture.
  ++next_;
  return path;
}
