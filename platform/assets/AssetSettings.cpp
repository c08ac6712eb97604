/*
 * Keeps the installed sources in one process-wide slot and answers each getter by calling its
 * source, or with the default written at the getter when that source is empty. The clock source
 * has a slot of its own, so Install leaves a clock that a test has set in place. Nothing is cached
 * between calls.
 */
#include "platform/assets/AssetSettings.h"

#include <chrono>
#include <utility>

#include "platform/core/SharedValue.h"

namespace {

SharedValue<AssetSettings>& Sources() {
  // Built at the first call, so neither Install nor a getter depends on the order in which source
  // files initialise their statics.
  static SharedValue<AssetSettings> sources;
  return sources;
}

// The source is copied out and called without the lock: it may take its own locks.
template <typename T>
T Ask(std::function<T()> AssetSettings::*source, T fallback) {
  const std::function<T()> ask = Sources().Get().*source;
  return ask ? ask() : fallback;
}

SharedValue<std::function<std::int64_t()>>& UnixTimeSource() {
  static SharedValue<std::function<std::int64_t()>> source;
  return source;
}

}  // namespace

void AssetSettings::Install(AssetSettings sources) {
  Sources().Set(std::move(sources));
}

std::string AssetSettings::PackageFolder() { return Ask<std::string>(&AssetSettings::packageFolder, "package"); }
std::string AssetSettings::DataFolder() { return Ask<std::string>(&AssetSettings::dataFolder, "data"); }
std::size_t AssetSettings::TransferLimit() { return Ask<std::size_t>(&AssetSettings::transferLimit, 8); }
std::string AssetSettings::StatedFreeSpace() { return Ask<std::string>(&AssetSettings::statedFreeSpace, ""); }
std::string AssetSettings::ContentKeyFile() { return Ask<std::string>(&AssetSettings::contentKeyFile, ""); }

std::int64_t AssetSettings::UnixTime() {
  const std::function<std::int64_t()> source = UnixTimeSource().Get();
  if (source) return source();
  // The cast drops the fraction: 12.9 seconds after the epoch gives 12.
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void AssetSettings::SetUnixTimeSource(std::function<std::int64_t()> source) { UnixTimeSource().Set(std::move(source)); }
