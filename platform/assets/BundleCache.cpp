#include "platform/assets/BundleCache.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "platform/assets/ContentFiles.h"
#include "platform/core/Settings.h"

namespace {

// Size of a regular file, -1 when there is none.
std::int64_t FileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

}  // namespace

BundleCache::BundleCache(std::string root) : root_(std::move(root)) {}

std::string BundleCache::CatalogPath(const std::string& catalogId) const { return CatalogFolder() + "/" + catalogId + ".json"; }

std::string BundleCache::BundlePath(const BundleRequestOptions& bundle) const { return root_ + "/bundles/" + bundle.Hash; }

std::string BundleCache::PartialPath(const BundleRequestOptions& bundle) const {
  return root_ + "/partial/" + bundle.Hash + ".part";
}

bool BundleCache::IsCached(const BundleRequestOptions& bundle) const {
  return FileSize(BundlePath(bundle)) == bundle.BundleSize;
}

std::int64_t BundleCache::PartialBytes(const BundleRequestOptions& bundle) const {
  const std::int64_t size = FileSize(PartialPath(bundle));
  return size > 0 && size <= bundle.BundleSize ? size : 0;
}

void BundleCache::EnsureFolders() const {
  ContentFiles::EnsureFolder(CatalogFolder());
  ContentFiles::EnsureFolder(root_ + "/bundles");
  ContentFiles::EnsureFolder(root_ + "/partial");
}

std::int64_t BundleCache::FreeBytes() const {
  const std::string& stated = Settings::Current().Get("content-free-space");
  if (!stated.empty()) {
    std::int64_t bytes = 0;
    const auto [end, error] = std::from_chars(stated.data(), stated.data() + stated.size(), bytes);
    if (error != std::errc() || end != stated.data() + stated.size() || bytes < 0) {
      throw SettingsError("--content-free-space must be a number of bytes such as 1048576, not '" + stated + "'");
    }
    return bytes;
  }
  struct statvfs info {};
  if (::statvfs(root_.c_str(), &info) != 0) {
    throw std::runtime_error("cannot tell the free space of '" + root_ + "': " + std::strerror(errno));
  }
  return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}
