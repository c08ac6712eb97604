#pragma once
// The content cache under the data folder:
//   <data>/content-cache/catalogs/<catalog id>.json   catalogs fetched by updates
//   <data>/content-cache/catalogs/<catalog id>.base   SHA-256 of the package catalog it replaced
//   <data>/content-cache/bundles/<sha256>             verified bundles
//   <data>/content-cache/partial/<sha256>.part        bundles and patches being downloaded
//   <data>/content-cache/verified                     the durable record of verified bundles
// Bundles and partial files are named by their SHA-256, so two versions of one bundle never mix.
// Every name used here has been checked by the catalog reader.
//
// Files come into the bundle folder only through Admit: a name that was not there when the cache
// was first asked about, and has not been admitted since, is not looked for on the disk (asking
// about thousands of bundles while a download renames files into the folder costs no look each).
//
// What a restart trusts: a bundle file counts as cached only when its SHA-256 was checked and the
// file has not changed since (same size, modification time and inode). Checks made in this run
// are remembered in memory; the record carries them across runs, and it only ever lists files
// that were flushed to the disk before it was written. A bundle the record does not list (renamed
// into the cache just before a crash or a power loss) is hashed again the first time it is asked
// about; a damaged one is removed then, so it is fetched again instead of failing every load.
//
// Thread-safe: the frame thread asks and forgets, the finisher's workers admit, and a background
// thread of its own makes the record durable.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/assets/ResourceLocation.h"
#include "platform/core/Mutex.h"
#include "platform/core/Result.h"
#include "platform/core/UniqueFd.h"

class BundleCache {
 public:
  // Verified bytes renamed into the cache after which the record is made durable in the background.
  static constexpr std::int64_t DURABLE_EVERY_BYTES = 32 * 1024 * 1024;

  explicit BundleCache(std::string root);
  // Makes the record durable (waits for the flush of what was admitted).
  ~BundleCache();
  BundleCache(const BundleCache&) = delete;
  BundleCache& operator=(const BundleCache&) = delete;

  const std::string& Root() const { return root_; }
  std::string CatalogFolder() const { return root_ + "/catalogs"; }
  std::string BundleFolder() const { return root_ + "/bundles"; }
  std::string PartialFolder() const { return root_ + "/partial"; }
  std::string CatalogPath(const std::string& catalogId) const;
  std::string BundlePath(const BundleRequestOptions& bundle) const;
  std::string PartialPath(const BundleRequestOptions& bundle) const;
  // A patch's partial file, named by the patch's own SHA-256.
  std::string PatchPartialPath(const BundlePatch& patch) const;

  // A verified, unchanged copy is in the cache. A file that is not known to be verified is hashed
  // here (once); a damaged or changed one is removed and the answer is false.
  [[nodiscard]] bool IsCached(const BundleRequestOptions& bundle) const;
  // Bytes of a partial download that a resume can keep; 0 when there is none or it is longer than
  // the bundle.
  [[nodiscard]] std::int64_t PartialBytes(const BundleRequestOptions& bundle) const;
  [[nodiscard]] std::int64_t PatchPartialBytes(const BundlePatch& patch) const;

  // The file at BundlePath was just renamed there after its SHA-256 matched. Any thread.
  void Admit(const BundleRequestOptions& bundle) const;
  // The cached copy cannot be used (it failed to open or read): removed from the disk and the record.
  void Forget(const BundleRequestOptions& bundle) const { ForgetHash(bundle.Hash); }
  void ForgetHash(const std::string& sha256) const;
  // Starts making the record durable now (the end of a download).
  void FlushSoon() const;

  // std::runtime_error when a folder cannot be made. Checked on the disk once, or again with
  // `recheck` (once per download operation): every bundle fetch starts here, and the folders stay
  // unless something outside removes them (FoldersGone).
  void EnsureFolders(bool recheck = false) const;
  // A file could not be made for want of its folder: the next EnsureFolders makes them again.
  void FoldersGone() const { foldersMade_ = false; }
  // Opens a partial file for reading and writing, making it (and, when they went away, the
  // folders, once) when needed; `empty` empties it too. Any thread. A failure when it cannot.
  Result<UniqueFd> OpenPartialFile(const std::string& path, bool empty) const;

  // Bytes free for this user on the cache's disk. The "content-free-space" setting, when set,
  // stands in for the measured figure. std::runtime_error (or SettingsError) when neither works.
  [[nodiscard]] std::int64_t FreeBytes() const;

 private:
  // What identifies a file's version on the disk.
  struct FileStamp {
    std::int64_t size = -1;
    std::int64_t mtimeNs = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
  };
  struct Entry {
    FileStamp stamp;
    bool durable = false;  // flushed and listed in the record file
  };

  static FileStamp StampOf(const std::string& path);
  // Under mutex_.
  void LoadRecordLocked() const REQUIRES(mutex_);
  void FlusherLoop() const;
  // Flushes the pending bundles, then rewrites the record. Not under mutex_.
  void MakeDurable(std::vector<std::string> pending) const EXCLUDES(mutex_);
  void StartFlusherLocked() const REQUIRES(mutex_);

  std::string root_;
  mutable std::atomic<bool> foldersMade_{false};
  mutable Mutex mutex_;
  mutable CondVar wake_;
  mutable bool recordLoaded_ GUARDED_BY(mutex_) = false;
  mutable std::unordered_map<std::string, Entry> entries_ GUARDED_BY(mutex_);  // by hash
  // Names in the bundle folder when the record was loaded, not listed in it and not yet checked.
  mutable std::unordered_set<std::string> unlisted_ GUARDED_BY(mutex_);
  mutable std::vector<std::string> pending_ GUARDED_BY(mutex_);                // admitted, not yet durable
  mutable std::int64_t pendingBytes_ GUARDED_BY(mutex_) = 0;
  mutable bool flushRequested_ GUARDED_BY(mutex_) = false;
  mutable bool stopping_ GUARDED_BY(mutex_) = false;
  mutable bool flushing_ GUARDED_BY(mutex_) = false;
  mutable std::thread flusher_ GUARDED_BY(mutex_);
};
