#pragma once
// What the asset layer takes from its owner: the folders, the download limits and the catalog
// key. The owner installs the sources once at start-up; each value is asked for where it is used,
// so a changed value counts from its next use, and a source may throw SettingsError for a value
// of the wrong form. Without an installed source a value keeps its default.
//
// Install belongs to start-up and tests; the getters may be called from any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct AssetSettings {
  std::function<std::string()> packageFolder;   // the package files folder; default "package"
  std::function<std::string()> dataFolder;      // the writable data folder; default "data"
  std::function<std::size_t()> transferLimit;   // bundle downloads at once, 1 to 64; default 8
  // Bytes the download counts as free, as given (BundleCache checks the form); empty = ask the
  // file system. Default empty.
  std::function<std::string()> statedFreeSpace;
  std::function<std::string()> contentKeyFile;  // catalog signing key file; empty = none

  // Replaces every source; an empty one stands for its default.
  static void Install(AssetSettings sources);

  static std::string PackageFolder();
  static std::string DataFolder();
  static std::size_t TransferLimit();
  static std::string StatedFreeSpace();
  static std::string ContentKeyFile();

  // The wall clock catalog expiry is judged by, in seconds since 1970 (UTC). The system clock
  // unless a source is set (tests set a fixed one); an empty source restores the system clock.
  static std::int64_t UnixTime();
  static void SetUnixTimeSource(std::function<std::int64_t()> source);
};
