#include "platform/assets/AssetSettings.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& SourcesMutex() {
  static std::mutex mutex;
  return mutex;
}

AssetSettings& Sources() {  // under SourcesMutex()
  static AssetSettings sources;
  return sources;
}

// The source is copied out and called without the lock: it may take its own locks.
template <typename T>
T Ask(std::function<T()> AssetSettings::*source, T fallback) {
  std::function<T()> ask;
  {
    std::lock_guard<std::mutex> lock(SourcesMutex());
    ask = Sources().*source;
  }
  return ask ? ask() : fallback;
}

}  // namespace

void AssetSettings::Install(AssetSettings sources) {
  std::lock_guard<std::mutex> lock(SourcesMutex());
  Sources() = std::move(sources);
}

std::string AssetSettings::PackageFolder() { return Ask<std::string>(&AssetSettings::packageFolder, "package"); }
std::string AssetSettings::DataFolder() { return Ask<std::string>(&AssetSettings::dataFolder, "data"); }
std::size_t AssetSettings::TransferLimit() { return Ask<std::size_t>(&AssetSettings::transferLimit, 8); }
std::string AssetSettings::StatedFreeSpace() { return Ask<std::string>(&AssetSettings::statedFreeSpace, ""); }
std::string AssetSettings::ContentKeyFile() { return Ask<std::string>(&AssetSettings::contentKeyFile, ""); }
