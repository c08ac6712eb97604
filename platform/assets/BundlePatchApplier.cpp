/*
 * Jobs pass from Submit through a queue to one worker thread, and their outcomes come back through
 * a second list that Deliver empties. Both lists sit under the mutex, while the completions stay
 * with the frame thread and are matched to outcomes by id. The worker holds the lock only to take
 * a job or post an outcome, so applying a patch never blocks Submit or Deliver. Apply loads the
 * base whole, then decodes, writes and digests the result piece by piece, and reports failures as
 * text in the outcome.
 */
#include "platform/assets/BundlePatchApplier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/assets/BundleCache.h"
#include "platform/assets/BundlePatchDecoder.h"
#include "platform/assets/EndedWork.h"
#include "platform/assets/Sha256.h"
#include "platform/core/FileIo.h"
#include "platform/core/Log.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/ThreadName.h"
#include "platform/web/WebService.h"

namespace {

constexpr std::size_t READ_CHUNK = 256 * 1024;

// Reads errno, so call it directly after the failing call, before anything else can overwrite it.
std::string Reason(const std::string& what, const std::string& path) {
  return what + " '" + path + "': " + std::strerror(errno);
}

// The base bundle's bytes; std::runtime_error when it is not there with the size the catalog says.
std::string ReadBase(const std::string& path, std::int64_t size) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw std::runtime_error(Reason("the base bundle is gone:", path));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw std::runtime_error(Reason("cannot read the base bundle", path));
  if (static_cast<std::int64_t>(info.st_size) != size) {
    throw std::runtime_error("the base bundle '" + path + "' has " + std::to_string(info.st_size) + " bytes, the catalog says " +
                             std::to_string(size));
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    // One pread may return less than asked. With 10 bytes wanted and 6 returned, the next turn
    // asks for 4 at offset 6.
    const ssize_t got = ::pread(fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::runtime_error(Reason("cannot read the base bundle", path));
    // End of file before the size fstat gave; without this check the loop would never end.
    if (got == 0) throw std::runtime_error("the base bundle '" + path + "' got shorter while it was read");
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace

BundlePatchApplier::~BundlePatchApplier() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.NotifyAll();
  if (worker_.joinable()) worker_.join();
  // Each completion still held stands for an AddOutsideWork made in Submit, which is taken back
  // here.
  for (std::size_t i = 0; i < completions_.size(); ++i) web_.RemoveOutsideWork();
}

void BundlePatchApplier::Submit(Job job, Completion done) {
  const std::uint64_t id = nextId_++;
  {
    MutexLock lock(mutex_);
    // Started by the first job. A throw here leaves nothing queued, stored or counted, so there is
    // nothing to undo.
    if (!worker_.joinable()) worker_ = std::thread([this] { Loop(); });
    // The worker posts outcomes without allocating: room for every outstanding job.
    ended_.reserve(completions_.size() + 1);
    queue_.emplace_back(id, std::move(job));
  }
  completions_.emplace(id, std::move(done));
  web_.AddOutsideWork();
  wake_.NotifyOne();
}

void BundlePatchApplier::Deliver() {
  std::vector<std::pair<std::uint64_t, Outcome>> ended;
  {
    MutexLock lock(mutex_);
    ended.swap(ended_);
    // The swap left the list without its reserved room. Jobs still outstanding need it again, and
    // completions_ still counts the ones just taken, so this is enough.
    ended_.reserve(completions_.size());
  }
  RunEndedWork(ended, completions_, web_, "a bundle patch");
}

void BundlePatchApplier::Loop() {
  NameThisThread("bundle-patch");
  MutexLock lock(mutex_);
  for (;;) {
    while (!stopping_ && queue_.empty()) wake_.Wait(mutex_);
    // Checked before the queue, so stopping drops the waiting jobs instead of working through
    // them.
    if (stopping_) return;
    // Moved into locals, because the queue may change once the lock is let go.
    auto [id, job] = std::move(queue_.front());
    queue_.pop_front();
    lock.Unlock();
    Outcome outcome = Apply(job);
    lock.Lock();
    ended_.emplace_back(id, std::move(outcome));
    web_.Wake();
  }
}

BundlePatchApplier::Outcome BundlePatchApplier::Apply(const Job& job) {
  Outcome outcome;
  bool renamed = false;
  try {
    const std::string base = ReadBase(job.basePath, job.baseSize);
    UniqueFd patch(::open(job.patchPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!patch) throw std::runtime_error(Reason("cannot open the patch", job.patchPath));
    UniqueFd out(::open(job.partialPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out) throw std::runtime_error(Reason("cannot open", job.partialPath));
    Sha256 sha;
    std::string writeError;
    // Returning false reports a failed write to the decoder. The reason is kept in writeError,
    // since the lambda can pass back only a bool.
    BundlePatchDecoder decoder(base, job.bundle.BundleSize, [&](std::string_view piece) {
      if (!FileIo::WriteAll(out.get(), piece)) {
        writeError = Reason("cannot write", job.partialPath);
        return false;
      }
      sha.Update(piece);
      return true;
    });
    std::string buffer(READ_CHUNK, '\0');
    try {
      for (;;) {
        const ssize_t got = ::read(patch.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::runtime_error(Reason("cannot read the patch", job.patchPath));
        if (got == 0) break;
        decoder.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
      }
      decoder.Finish();
    } catch (const std::runtime_error& e) {
      // A failed write is the real cause, so its text replaces whatever the decoder threw because
      // of it.
      throw std::runtime_error(writeError.empty() ? std::string(e.what()) : writeError);
    }
    const std::string digest = sha.FinishHex();
    // A plain string comparison: the catalog's hash must use the same letter case as FinishHex.
    if (digest != job.bundle.Hash) {
      throw std::runtime_error("the patched bundle has SHA-256 " + digest + ", the catalog says " + job.bundle.Hash);
    }
    // Closing can still report a write error, so it comes before the rename puts the file into the
    // cache.
    if (out.Close() != 0) throw std::runtime_error(Reason("cannot write", job.partialPath));
    if (::rename(job.partialPath.c_str(), job.bundlePath.c_str()) != 0) {
      throw std::runtime_error(Reason("cannot move the bundle into the cache at", job.bundlePath));
    }
    // From here the partial path no longer names the result, so the removal below is skipped even
    // if Admit throws.
    renamed = true;
    if (job.cache != nullptr) job.cache->Admit(job.bundle);
    outcome.succeeded = true;
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  // Whatever was written without becoming the bundle is not a prefix worth resuming.
  if (!renamed) ::unlink(job.partialPath.c_str());
  ::unlink(job.patchPath.c_str());
  return outcome;
}
