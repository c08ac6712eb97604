/*
 * Stores bundles as files named by their SHA-256 and remembers the size, time and inode each had
 * when it was verified, so a file that still matches is not hashed again. Admit and IsCached add
 * entries in memory, and a background thread later syncs those files and writes the record that
 * the next start reads. The entries, the unlisted names and the pending list are shared with that
 * thread under the mutex, which is let go during hashing and syncing. Methods ending in Locked
 * expect the caller to hold it.
 */
#include "platform/assets/BundleCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <charconv>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "platform/assets/ContentFiles.h"
#include "platform/assets/Sha256.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/Log.h"
#include "platform/assets/AssetSettings.h"
#include "platform/core/Settings.h"
#include "platform/core/ThreadName.h"

namespace {

std::string RecordPath(const std::string& root) { return root + "/verified"; }

}  // namespace

BundleCache::BundleCache(std::string root) : root_(std::move(root)) {}

BundleCache::~BundleCache() {
  {
    MutexLock lock(mutex_);
    // Bundles admitted or checked since the last flush still go into the record.
    if (!pending_.empty()) {
      flushRequested_ = true;
      StartFlusherLocked();
    }
    // Set under the same lock as the flush request, so the flusher sees both and writes the last
    // entries before it leaves its loop; the join below waits for that.
    stopping_ = true;
  }
  wake_.NotifyAll();
  if (flusher_.joinable()) flusher_.join();
}

std::string BundleCache::CatalogPath(const std::string& catalogId) const { return CatalogFolder() + "/" + catalogId + ".json"; }

std::string BundleCache::BundlePath(const BundleRequestOptions& bundle) const { return BundleFolder() + "/" + bundle.Hash; }

std::string BundleCache::PartialPath(const BundleRequestOptions& bundle) const {
  return PartialFolder() + "/" + bundle.Hash + ".part";
}

std::string BundleCache::PatchPartialPath(const BundlePatch& patch) const { return PartialFolder() + "/" + patch.Hash + ".part"; }

// A missing path, or one that is not a regular file, gives the default stamp, which IsCached
// recognises by its negative size. The time is folded into one number: 5 s and 20 ns become
// 5000000020.
BundleCache::FileStamp BundleCache::StampOf(const std::string& path) {
  struct stat info {};
  FileStamp stamp;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return stamp;
  stamp.size = static_cast<std::int64_t>(info.st_size);
  stamp.mtimeNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  return stamp;
}

void BundleCache::LoadRecordLocked() const {
  if (recordLoaded_) return;
  // Set before reading, so a record that cannot be read is tried and logged once, not on every
  // call.
  recordLoaded_ = true;
  std::optional<std::string> text;
  try {
    text = ContentFiles::ReadIfExists(RecordPath(root_));
  } catch (const std::runtime_error& e) {
    // Without the record every bundle is hashed again before it counts: slower, never wrong.
    Log::Warning(std::string("the record of verified bundles cannot be read: ") + e.what());
  }
  if (text) {
    std::istringstream lines(*text);
    std::string hash;
    FileStamp stamp;
    while (lines >> hash >> stamp.size >> stamp.mtimeNs >> stamp.inode) {
      // A SHA-256 in hex has 64 digits; a name of any other length cannot be a bundle's.
      if (hash.size() != 64) continue;
      entries_[hash] = Entry{stamp, true};
    }
  }
  std::error_code error;
  // Files on the disk that the record does not vouch for are only noted here; IsCached hashes one
  // when it is first asked for. A folder that cannot be opened counts as empty.
  for (std::filesystem::directory_iterator it(BundleFolder(), error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (!entries_.contains(name)) unlisted_.insert(std::move(name));
  }
}

// Answers from the stamp when it can and hashes the whole file otherwise, so the first call for an
// unlisted bundle may be slow. A file of the wrong size or digest is deleted here, whereas one
// that cannot be read is kept and reported as not cached.
bool BundleCache::IsCached(const BundleRequestOptions& bundle) const {
  {
    MutexLock lock(mutex_);
    LoadRecordLocked();
    // A hash in neither set is answered without touching the disk, so a file put into the folder
    // must be announced through Admit to be found.
    if (!entries_.contains(bundle.Hash) && !unlisted_.contains(bundle.Hash)) return false;
  }
  const std::string path = BundlePath(bundle);
  const FileStamp stamp = StampOf(path);
  if (stamp.size < 0) return false;
  {
    MutexLock lock(mutex_);
    const auto it = entries_.find(bundle.Hash);
    if (it != entries_.end() && it->second.stamp == stamp && stamp.size == bundle.BundleSize) return true;
  }
  std::string reason;
  if (stamp.size != bundle.BundleSize) {
    reason = "it has " + std::to_string(stamp.size) + " bytes, the catalog says " + std::to_string(bundle.BundleSize);
  } else {
    std::string digest;
    try {
      digest = Sha256::HexOfFile(path);
    } catch (const std::runtime_error& e) {
      Log::Warning(std::string("cannot check a cached bundle: ") + e.what());
      return false;
    }
    if (digest == bundle.Hash) {
      // Changed while it was read: not known to be the bytes just checked.
      if (!(StampOf(path) == stamp)) return false;
      MutexLock lock(mutex_);
      // Not durable yet: the record leaves this entry out until the file has been synced.
      entries_[bundle.Hash] = Entry{stamp, false};
      unlisted_.erase(bundle.Hash);
      pending_.push_back(bundle.Hash);
      pendingBytes_ += stamp.size;
      return true;
    }
    reason = "its SHA-256 is " + digest;
  }
  Log::Warning("removing the damaged bundle '" + bundle.BundleName + "' from the cache (" + reason + ")");
  ForgetHash(bundle.Hash);
  return false;
}

std::int64_t BundleCache::PartialBytes(const BundleRequestOptions& bundle) const {
  const std::int64_t size = StampOf(PartialPath(bundle)).size;
  // A partial longer than the bundle cannot be a beginning of it and counts as nothing: for a
  // bundle of 1000 bytes, 400 on the disk gives 400, but 1200 gives 0.
  return size > 0 && size <= bundle.BundleSize ? size : 0;
}

std::int64_t BundleCache::PatchPartialBytes(const BundlePatch& patch) const {
  const std::int64_t size = StampOf(PatchPartialPath(patch)).size;
  return size > 0 && size <= patch.Size ? size : 0;
}

void BundleCache::StartFlusherLocked() const {
  // The thread is started by the first flush and then reused; the notify is for one that is
  // already waiting.
  if (!flusher_.joinable()) flusher_ = std::thread([this] { FlusherLoop(); });
  wake_.NotifyAll();
}

// Hashes nothing itself, so the file must be complete, checked and under its final name before the
// call. Syncing is put off until enough bytes have gathered, which lets many small bundles share
// one flush.
void BundleCache::Admit(const BundleRequestOptions& bundle) const {
  const FileStamp stamp = StampOf(BundlePath(bundle));
  MutexLock lock(mutex_);
  LoadRecordLocked();
  entries_[bundle.Hash] = Entry{stamp, false};
  unlisted_.erase(bundle.Hash);
  pending_.push_back(bundle.Hash);
  pendingBytes_ += stamp.size > 0 ? stamp.size : 0;
  if (pendingBytes_ >= DURABLE_EVERY_BYTES) {
    flushRequested_ = true;
    StartFlusherLocked();
  }
}

// Takes the mutex itself, so it must be called without it. A file that is already gone is no
// error, and the entry is dropped even when the removal fails.
void BundleCache::ForgetHash(const std::string& sha256) const {
  const std::string path = BundleFolder() + "/" + sha256;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    Log::Warning("cannot remove '" + path + "': " + std::strerror(errno));
  }
  MutexLock lock(mutex_);
  LoadRecordLocked();
  unlisted_.erase(sha256);
  const auto it = entries_.find(sha256);
  if (it == entries_.end()) return;
  const bool listed = it->second.durable;
  entries_.erase(it);
  // The record still names the file; it no longer matches anything, but is rewritten soon.
  if (listed) flushRequested_ = true;
  if (listed) StartFlusherLocked();
}

void BundleCache::FlushSoon() const {
  MutexLock lock(mutex_);
  // With nothing pending and no flush asked for, the thread is neither started nor woken.
  if (pending_.empty() && !flushRequested_) return;
  flushRequested_ = true;
  StartFlusherLocked();
}

void BundleCache::FlusherLoop() const {
  NameThisThread("cache-durable");
  MutexLock lock(mutex_);
  for (;;) {
    while (!stopping_ && !flushRequested_) wake_.Wait(mutex_);
    std::vector<std::string> pending = std::move(pending_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before new hashes
    // are added.
    pending_.clear();
    pendingBytes_ = 0;
    const bool work = flushRequested_ || !pending.empty();
    flushRequested_ = false;
    if (work) {
      flushing_ = true;
      // Released for the slow disk work, so other threads can go on querying and admitting; what
      // they add meanwhile lands in the fresh pending list.
      lock.Unlock();
      MakeDurable(std::move(pending));
      lock.Lock();
      flushing_ = false;
    }
    // Leaves only when nothing came in during the flush; otherwise another round handles it first.
    if (stopping_ && pending_.empty() && !flushRequested_) return;
  }
}

// Were the record written first, a crash could leave it vouching for bytes that never reached the
// disk. Runs without the mutex and takes it only to mark entries and build the text.
void BundleCache::MakeDurable(std::vector<std::string> pending) const {
  // Order: the bundles' bytes, then the folder's names, then the record that vouches for them.
  std::vector<std::string> flushed;
  for (const std::string& hash : pending) {
    const std::string path = BundleFolder() + "/" + hash;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) continue;  // removed meanwhile
    // A bundle whose sync fails stays out of the record, though it still counts as cached in this
    // run.
    if (::fsync(fd.get()) == 0) flushed.push_back(hash);
  }
  ContentFiles::SyncFolder(BundleFolder());
  std::string text;
  {
    MutexLock lock(mutex_);
    for (const std::string& hash : flushed) {
      const auto it = entries_.find(hash);
      if (it != entries_.end()) it->second.durable = true;
    }
    // The record is written whole each time, from every durable entry, which is also how forgotten
    // bundles drop out of it.
    for (const auto& [hash, entry] : entries_) {
      if (!entry.durable) continue;
      text += hash + " " + std::to_string(entry.stamp.size) + " " + std::to_string(entry.stamp.mtimeNs) + " " +
              std::to_string(entry.stamp.inode) + "\n";
    }
  }
  try {
    ContentFiles::EnsureFolder(root_);
    ContentFiles::WriteAtomically(RecordPath(root_), text);
  } catch (const std::runtime_error& e) {
    // The bundles stay; without the record they are hashed again at the next start.
    Log::Warning(std::string("cannot write the record of verified bundles: ") + e.what());
  }
}

void BundleCache::EnsureFolders(bool recheck) const {
  // The flag saves the folder checks on repeated calls; `recheck` forces them. It is set only
  // after all three succeed, so a throw leaves the next call to try again.
  if (foldersMade_ && !recheck) return;
  ContentFiles::EnsureFolder(CatalogFolder());
  ContentFiles::EnsureFolder(BundleFolder());
  ContentFiles::EnsureFolder(PartialFolder());
  foldersMade_ = true;
}

Result<UniqueFd> BundleCache::OpenPartialFile(const std::string& path, bool empty) const {
  // Without `empty`, existing bytes are kept, so that a download can resume after them.
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (empty ? O_TRUNC : 0);
  UniqueFd file(::open(path.c_str(), flags, 0644));
  // As O_CREAT would make a missing file, ENOENT here points to a missing folder.
  if (!file && errno == ENOENT) {
    // The folders went away under the shell: made again, once.
    FoldersGone();
    try {
      EnsureFolders();
    } catch (const std::runtime_error& e) {
      return Failure{e.what()};
    }
    file = UniqueFd(::open(path.c_str(), flags, 0644));
  }
  if (!file) return Failure{"cannot open '" + path + "': " + std::strerror(errno)};
  return file;
}

std::int64_t BundleCache::FreeBytes() const {
  const std::string stated = AssetSettings::StatedFreeSpace();
  if (!stated.empty()) {
    std::int64_t bytes = 0;
    const auto [end, error] = std::from_chars(stated.data(), stated.data() + stated.size(), bytes);
    // The whole text must be a number: "1048576" passes, but "10MB" stops at the M and is refused,
    // as is a negative value.
    if (error != std::errc() || end != stated.data() + stated.size() || bytes < 0) {
      throw SettingsError("--content-free-space must be a number of bytes such as 1048576, not '" + stated + "'");
    }
    return bytes;
  }
  struct statvfs info {};
  if (::statvfs(root_.c_str(), &info) != 0) {
    throw std::runtime_error("cannot tell the free space of '" + root_ + "': " + std::strerror(errno));
  }
  std::int64_t bytes = 0;
  // Blocks available to ordinary users times the block size: 1000 blocks of 4096 bytes give
  // 4096000. A product too large for 64 bits is reported as the largest value instead of wrapping.
  if (__builtin_mul_overflow(static_cast<std::int64_t>(info.f_bavail), static_cast<std::int64_t>(info.f_frsize), &bytes)) {
    return INT64_MAX;
  }
  return bytes;
}
