#pragma once
// Shared by the asset suites: a fixture with its own package, data and server folders, an engine
// on the manual clock, and a builder that makes real zip bundles and catalogs for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/AssetService.h"
#include "platform/assets/Assets.h"
#include "platform/assets/ContentCatalog.h"
#include "platform/assets/ResourceLocation.h"
#include "platform/assets/Sha256.h"
#include "platform/assets/ZipBundleWriter.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "platform/web/WebService.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/EngineTestSupport.h"

namespace assets_test {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Bytes that do not compress, so a bundle is about as large as its content. Same seed, same bytes.
inline std::string NoiseBytes(std::size_t size, std::uint32_t seed) {
  std::string out(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// A bundle made for a test: its file bytes and what the catalog says about it.
struct TestBundle {
  std::string name;
  std::string fileName;
  std::string bytes;
  std::string sha256;
  std::vector<ZipBundleWriter::Entry> entries;
  std::int64_t Size() const { return static_cast<std::int64_t>(bytes.size()); }
  BundleRequestOptions Options() const { return {name, sha256, Size()}; }
};

// Restores the settings the suites change, and runs frames until a condition holds.
class AssetFixture : public ::testing::Test {
 protected:
  static constexpr const char* CHANGED_SETTINGS[] = {"package", "data", "content-transfers", "content-free-space",
                                                     "low-speed-timeout", "connect-timeout", "low-speed-limit",
                                                     "max-document-size"};

  void SetUp() override {
    for (const char* name : CHANGED_SETTINGS) saved_[name] = test_support::ShellSettings().Get(name);
    for (int i = 0;; ++i) {
      root_ = fs::temp_directory_path() / ("assets-test-" + std::to_string(::getpid()) + "-" + std::to_string(i));
      if (fs::create_directory(root_)) break;
    }
    fs::create_directories(PackageDir() / "content");
    fs::create_directories(DataDir());
    fs::create_directories(ServerDir());
    test_support::ShellSettings().Set("package", PackageDir().string());
    test_support::ShellSettings().Set("data", DataDir().string());
    test_support::ShellSettings().Set("content-transfers", "8");
    test_support::ShellSettings().Set("content-free-space", "");
    // A stalled test transfer fails within seconds instead of the default.
    test_support::ShellSettings().Set("low-speed-timeout", "5");
    test_support::ShellSettings().Set("connect-timeout", "5");
    engine_ = std::make_unique<TestEngine>();
  }

  void TearDown() override {
    // The engine first: it drops the client's connections, so no server thread waits on one.
    engine_.reset();
    if (server_) server_->Stop();
    server_.reset();
    for (const auto& [name, value] : saved_) test_support::ShellSettings().Set(name, value);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path PackageDir() const { return root_ / "package"; }
  fs::path DataDir() const { return root_ / "data"; }
  fs::path ServerDir() const { return root_ / "server"; }
  fs::path CacheDir() const { return DataDir() / "content-cache"; }
  fs::path CachedBundle(const TestBundle& b) const { return CacheDir() / "bundles" / b.sha256; }
  fs::path PartialOf(const TestBundle& b) const { return CacheDir() / "partial" / (b.sha256 + ".part"); }

  test_support::TestHttpServer& Server() {
    if (!server_) server_ = std::make_unique<test_support::TestHttpServer>(ServerDir().string());
    return *server_;
  }
  TestEngine& Frames() { return *engine_; }
  void RestartEngine() {
    engine_.reset();  // one engine at a time
    engine_ = std::make_unique<TestEngine>();
  }

  // Runs frames until `done` holds, at most maxFrames; between frames waits briefly for network
  // activity so frames follow the transfers instead of spinning.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 4000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Engine::Current().Service<WebService>().WaitForActivity(5);
      engine_->Step();
    }
    return done();
  }
  template <class T>
  bool WaitDone(const AsyncOperationHandle<T>& handle, int maxFrames = 4000) {
    return StepUntil([&] { return handle.IsDone(); }, maxFrames);
  }
  void StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      Engine::Current().Service<WebService>().WaitForActivity(1);
      engine_->Step();
    }
  }

  // A real zip bundle named "<name>_<sha256>.zip", written nowhere yet.
  TestBundle MakeBundle(const std::string& name, std::vector<ZipBundleWriter::Entry> entries) {
    const fs::path scratch = root_ / "scratch.zip";
    ZipBundleWriter::Write(scratch.string(), entries);
    TestBundle bundle;
    bundle.name = name;
    bundle.bytes = ReadFile(scratch);
    fs::remove(scratch);
    bundle.sha256 = Sha256::Hex(bundle.bytes);
    bundle.fileName = name + "_" + bundle.sha256 + ".zip";
    bundle.entries = std::move(entries);
    return bundle;
  }

  // A bundle with one entry "data.bin" of `size` noise bytes.
  TestBundle NoiseBundle(const std::string& name, std::size_t size, std::uint32_t seed) {
    return MakeBundle(name, {{"data.bin", NoiseBytes(size, seed)}});
  }

  // The bundle's catalog location; `remoteBase` empty: shipped in the package.
  static CatalogEntry BundleEntry(const TestBundle& b, const std::string& remoteBase) {
    CatalogEntry entry;
    entry.provider = ResourceLocation::BUNDLE;
    entry.primaryKey = b.fileName;
    entry.keys = {b.fileName};
    entry.internalId = remoteBase.empty() ? "Bundles/" + b.fileName : remoteBase + "/Bundles/" + b.fileName;
    entry.bundleName = b.name;
    entry.size = b.Size();
    entry.sha256 = b.sha256;
    return entry;
  }
  static CatalogEntry AssetEntry(const std::string& key, const std::string& entryName,
                                 const std::vector<const TestBundle*>& bundles, std::vector<std::string> moreKeys = {}) {
    CatalogEntry entry;
    entry.provider = ResourceLocation::ASSET_IN_BUNDLE;
    entry.primaryKey = key;
    entry.keys = {key};
    entry.keys.insert(entry.keys.end(), moreKeys.begin(), moreKeys.end());
    entry.internalId = entryName;
    for (const TestBundle* b : bundles) entry.dependencies.push_back(b->fileName);
    return entry;
  }

  // A catalog of the bundles with one asset per entry, keyed "<bundle name>/<entry>", plus the
  // bundle name as a key of each of its assets.
  static ContentCatalog CatalogOf(const std::string& id, const std::vector<const TestBundle*>& bundles,
                                  const std::string& remoteBase, const std::string& updateBase = "") {
    ContentCatalog catalog;
    catalog.id = id;
    if (!updateBase.empty()) {
      catalog.remoteCatalog = updateBase + "/catalog.json";
      catalog.remoteHash = updateBase + "/catalog.hash";
    }
    for (const TestBundle* b : bundles) {
      catalog.locations.push_back(BundleEntry(*b, remoteBase));
      for (const auto& [entryName, bytes] : b->entries) {
        catalog.locations.push_back(AssetEntry(b->name + "/" + entryName, entryName, {b}, {b->name}));
      }
    }
    return catalog;
  }

  void ShipInPackage(const ContentCatalog& catalog, const std::vector<const TestBundle*>& bundles = {}) {
    WriteFile(PackageDir() / "content" / "catalog.json", catalog.ToJson());
    for (const TestBundle* b : bundles) WriteFile(PackageDir() / "content" / "Bundles" / b->fileName, b->bytes);
  }
  // Puts the bundles (and the catalog with its hash file, when given) on the server under /content.
  void Publish(const std::vector<const TestBundle*>& bundles, const ContentCatalog* catalog = nullptr) {
    for (const TestBundle* b : bundles) WriteFile(ServerDir() / "content" / "Bundles" / b->fileName, b->bytes);
    if (catalog != nullptr) {
      const std::string json = catalog->ToJson();
      WriteFile(ServerDir() / "content" / "catalog.json", json);
      WriteFile(ServerDir() / "content" / "catalog.hash", Sha256::Hex(json) + "\n");
    }
  }
  std::string RemoteBase() { return Server().Url("/content"); }
  std::string BundlePath(const TestBundle& b) const { return "/content/Bundles/" + b.fileName; }

 private:
  fs::path root_;
  std::map<std::string, std::string> saved_;
  std::unique_ptr<TestEngine> engine_;
  std::unique_ptr<test_support::TestHttpServer> server_;
};

}  // namespace assets_test
