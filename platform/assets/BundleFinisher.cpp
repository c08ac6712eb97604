#include "platform/assets/BundleFinisher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/assets/ContentFiles.h"
#include "platform/assets/EndedWork.h"
#include "platform/core/FileIo.h"
#include "platform/core/Log.h"
#include "platform/core/Result.h"
#include "platform/core/ThreadName.h"
#include "platform/web/WebService.h"

namespace {

// Files made in and renamed out of the partial folder, one at a time across the workers. The
// system changes a folder one name at a time anyway; threads waiting for it there spin on the
// processor (on a virtual machine, for as long as the holder is not scheduled), here they sleep.
Mutex& FolderChanges() {
  static Mutex mutex;
  return mutex;
}

// The bytes were just written, so they are still in memory: large reads cost little more than the
// digest itself.
constexpr std::size_t READ_CHUNK = 256 * 1024;

std::string Reason(const std::string& what, const std::string& path, int error) {
  return what + " '" + path + "': " + std::strerror(error);
}

// Asks the system to start writing the range to the disk now, without waiting for it, so that the
// record's later flush finds little left to do. Only a hint: that flush reports any real error.
void StartWriteOut(int fd, std::int64_t from, std::int64_t length) {
#if defined(__linux__)
  ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  (void)from;
  (void)length;
#endif
}

}  // namespace

BundleFinisher::BundleFinisher(WebService& web, std::size_t threads)
    : web_(web), maxThreads_(std::max<std::size_t>(threads, 1)) {}

BundleFinisher::~BundleFinisher() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.NotifyAll();
  room_.NotifyAll();
  // No thread is started any more (that happens on the frame thread, which is here), so the list
  // is moved out under the lock and joined without it.
  std::vector<std::thread> workers;
  {
    MutexLock lock(mutex_);
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) worker.join();
  // Received bytes still queued go to their files: a later download resumes after them or finds
  // the file whole.
  std::vector<std::shared_ptr<Stream>> left;
  {
    MutexLock lock(mutex_);
    left.assign(queue_.begin(), queue_.end());
  }
  for (const std::shared_ptr<Stream>& stream : left) {
    std::deque<Stream::Chunk> chunks;
    std::uint64_t generation = 0;
    {
      MutexLock lock(mutex_);
      if (stream->abandoned_) continue;
      chunks = TakeChunks(*stream);
      generation = stream->generation_;
    }
    WriteOut(*stream, chunks, generation);
  }
  for (std::size_t i = 0; i < completions_.size(); ++i) web_.RemoveOutsideWork();
  // The queued streams close their files and the completions let go of what they hold as the
  // members go, here on the frame thread.
}

std::shared_ptr<BundleFinisher::Stream> BundleFinisher::Open(UniqueFd file) {
  return std::shared_ptr<Stream>(new Stream(std::move(file)));
}

std::shared_ptr<BundleFinisher::Stream> BundleFinisher::OpenLater(std::string path, const BundleCache& cache) {
  std::shared_ptr<Stream> stream(new Stream(UniqueFd()));
  stream->makePath_ = std::move(path);
  stream->makeCache_ = &cache;
  return stream;
}

bool BundleFinisher::EnsureFile(Stream& s, std::string& failure) {
  if (s.file_ || s.makeCache_ == nullptr) return true;
  try {
    MutexLock changing(FolderChanges());
    Result<UniqueFd> opened = s.makeCache_->OpenPartialFile(s.makePath_, true);
    if (!opened) {
      failure = opened.error();
      return false;
    }
    s.file_ = std::move(opened).value();
  } catch (const std::exception& e) {
    failure = e.what();
    return false;
  }
  return true;
}

void BundleFinisher::Enqueue(const std::shared_ptr<Stream>& stream, std::string& warning) {
  if (workers_.size() < maxThreads_ && idle_ <= queue_.size()) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error& e) {
      // With a worker running the stream only waits longer; without one it could never end.
      if (workers_.empty()) throw;
      warning = std::string("bundle finishing goes on with fewer threads: ") + e.what();
    }
  }
  queue_.push_back(stream);
  stream->queued_ = true;
  wake_.NotifyOne();
}

void BundleFinisher::Written(const std::shared_ptr<Stream>& stream, std::int64_t size) {
  std::string warning;
  {
    MutexLock lock(mutex_);
    Stream& s = *stream;
    s.written_ = size;
    if (s.queued_ || s.busy_ || s.abandoned_ || size - s.taken_ < STEP_BYTES) return;
    try {
      Enqueue(stream, warning);
    } catch (const std::system_error& e) {
      // The early work is only a head start: the submit does it all, or reports this same failure.
      warning = std::string("bundle finishing cannot start a thread yet: ") + e.what();
    }
  }
  // Logged after the lock is let go: a log handler may take its own locks or call back in.
  if (!warning.empty()) Log::Warning(warning);
}

void BundleFinisher::Append(const std::shared_ptr<Stream>& stream, std::string bytes, std::int64_t offset) {
  if (bytes.empty()) return;
  std::string warning;
  {
    MutexLock lock(mutex_);
    Stream& s = *stream;
    // Nobody would ever write them: the caller broke the stream's order of calls.
    if (s.abandoned_ || s.submitted_) throw std::logic_error("bytes handed over after the stream was abandoned or finished");
    while (queuedBytes_ >= MAX_QUEUED_BYTES && !stopping_ && !held_ && !workers_.empty()) room_.Wait(mutex_);
    bool noWorker = false;
    if (!s.queued_ && !s.busy_) {
      try {
        Enqueue(stream, warning);
      } catch (const std::system_error& e) {
        warning = std::string("bundle finishing cannot start a thread: ") + e.what();
        noWorker = true;
      }
    }
    if (noWorker) {
      // Without any worker the bytes are written here, and digested from the file at the submit.
      lock.Unlock();
      std::string failure;
      const bool made = EnsureFile(s, failure);
      if (made && !FileIo::WriteAll(s.Fd(), bytes, offset)) failure = std::string("cannot write the partial file: ") + std::strerror(errno);
      lock.Lock();
      if (!failure.empty()) {
        s.failedText_ = failure;
        s.notMade_ = !made;
        s.failed_.store(true, std::memory_order_release);
      } else {
        s.written_ = offset + static_cast<std::int64_t>(bytes.size());
      }
    } else {
      queuedBytes_ += bytes.size();
      s.chunks_.push_back(Stream::Chunk{std::move(bytes), offset, s.generation_});
    }
  }
  if (!warning.empty()) Log::Warning(warning);
}

std::string BundleFinisher::FailureOf(Stream& stream, bool* notMade) {
  MutexLock lock(mutex_);
  if (notMade != nullptr) *notMade = stream.notMade_;
  return stream.failedText_;
}

void BundleFinisher::FinishAhead(const std::shared_ptr<Stream>& stream, Target target) {
  std::string warning;
  {
    MutexLock lock(mutex_);
    Stream& s = *stream;
    if (s.abandoned_ || s.submitted_) return;
    s.target_ = std::move(target);
    s.submitted_ = true;
    if (!s.queued_ && !s.busy_) {
      try {
        Enqueue(stream, warning);
      } catch (const std::system_error& e) {
        // Not queued: the frame thread's Submit queues it, or reports this same failure.
        s.submitted_ = false;
        warning = std::string("bundle finishing cannot start a thread yet: ") + e.what();
      }
    }
  }
  if (!warning.empty()) Log::Warning(warning);
}

std::deque<BundleFinisher::Stream::Chunk> BundleFinisher::TakeChunks(Stream& stream) {
  std::deque<Stream::Chunk> chunks;
  chunks.swap(stream.chunks_);
  for (const Stream::Chunk& chunk : chunks) queuedBytes_ -= chunk.bytes.size();
  room_.NotifyAll();
  return chunks;
}

void BundleFinisher::WriteOut(Stream& stream, const std::deque<Stream::Chunk>& chunks, std::uint64_t generation) {
  if (chunks.empty()) return;
  std::string failure;
  if (!EnsureFile(stream, failure)) {
    Log::Warning("the bytes received for '" + stream.makePath_ + "' are dropped: " + failure);
    return;
  }
  for (const Stream::Chunk& chunk : chunks) {
    if (chunk.generation != generation) continue;
    if (!FileIo::WriteAll(stream.Fd(), chunk.bytes, chunk.offset)) {
      Log::Warning(std::string("cannot write the partial file: ") + std::strerror(errno));
      return;
    }
  }
}

void BundleFinisher::Emptied(Stream& stream) {
  MutexLock lock(mutex_);
  ++stream.generation_;
  stream.written_ = 0;
  stream.taken_ = 0;
  stream.failed_.store(false, std::memory_order_release);
  stream.failedText_.clear();
  stream.notMade_ = false;
}

void BundleFinisher::Abandon(Stream& stream) {
  std::deque<Stream::Chunk> chunks;
  std::uint64_t generation = 0;
  {
    MutexLock lock(mutex_);
    stream.abandoned_ = true;
    // A worker that has the stream leaves it at its next step; a file it was making is there once
    // this returns, so that whoever removes it removes it for good.
    while (stream.busy_) letGo_.Wait(mutex_);
    chunks = TakeChunks(stream);
    generation = stream.generation_;
  }
  // What arrived stays in the file for a resume.
  WriteOut(stream, chunks, generation);
}

void BundleFinisher::Submit(std::shared_ptr<Stream> stream, Target target, Completion done) {
  const std::uint64_t id = nextId_++;
  completions_.emplace(id, std::move(done));
  // Takes the completion back when the stream cannot be queued.
  struct Undo {
    std::unordered_map<std::uint64_t, Completion>& completions;
    std::uint64_t id;
    bool queued = false;
    ~Undo() {
      if (!queued) completions.erase(id);
    }
  } undo{completions_, id};
  std::string warning;
  if (stream->concludedAhead_.load(std::memory_order_acquire)) {
    // Finished ahead, and its worker is done with the outcome: it only waited for its completion,
    // which the next Deliver (on this thread) runs. No lock, nothing to wake.
    readyNow_.emplace_back(id, std::move(stream->outcome_));
  } else {
    MutexLock lock(mutex_);
    // Outcomes are posted by the workers, which must not fail for want of memory.
    ended_.reserve(completions_.size());
    stream->id_ = id;
    stream->hasId_ = true;
    if (stream->concluded_) {
      ended_.emplace_back(id, std::move(stream->outcome_));
      anyEnded_.store(true, std::memory_order_release);
    } else if (!stream->submitted_) {
      // A busy worker sees the submit when its turn goes on; a queued stream is taken up anyway.
      if (!stream->queued_ && !stream->busy_) Enqueue(stream, warning);
      stream->target_ = std::move(target);
      stream->submitted_ = true;
    }
  }
  undo.queued = true;
  web_.AddOutsideWork();
  if (!warning.empty()) Log::Warning(warning);
}

void BundleFinisher::Deliver() {
  std::vector<std::pair<std::uint64_t, Outcome>> ended;
  ended.swap(readyNow_);
  if (anyEnded_.exchange(false, std::memory_order_acq_rel)) {
    MutexLock lock(mutex_);
    // Moved out element by element: the list keeps the room Submit reserved.
    ended.insert(ended.end(), std::make_move_iterator(ended_.begin()), std::make_move_iterator(ended_.end()));
    ended_.clear();
  }
  RunEndedWork(ended, completions_, web_, "a bundle finish");
}

std::size_t BundleFinisher::InWork() {
  MutexLock lock(mutex_);
  // Every ended outcome belongs to a completion still listed: they are removed together in Deliver.
  const std::size_t over = ended_.size() + readyNow_.size();
  return completions_.size() - std::min(over, completions_.size());
}

void BundleFinisher::SetHeldForTesting(bool held) {
  {
    MutexLock lock(mutex_);
    held_ = held;
  }
  wake_.NotifyAll();
  room_.NotifyAll();
}

void BundleFinisher::Work() {
  NameThisThread("bundle-finish");
  MutexLock lock(mutex_);
  for (;;) {
    ++idle_;
    while (!stopping_ && (held_ || queue_.empty())) wake_.Wait(mutex_);
    --idle_;
    if (stopping_) return;
    std::shared_ptr<Stream> stream = std::move(queue_.front());
    queue_.pop_front();
    stream->queued_ = false;
    stream->busy_ = true;
    Turn(stream);
    stream->busy_ = false;
    letGo_.NotifyAll();  // Abandon may wait for it
    // The last owner closes the file: not under the lock.
    lock.Unlock();
    stream.reset();
    lock.Lock();
  }
}

void BundleFinisher::Turn(const std::shared_ptr<Stream>& stream) {
  Stream& s = *stream;
  for (;;) {
    // Going away, the bytes handed over are still written (the destructor writes those of streams
    // no worker has); an abandoned stream's are written by Abandon.
    if (s.abandoned_ || (stopping_ && s.chunks_.empty())) return;
    const std::uint64_t generation = s.generation_;
    const bool submitted = s.submitted_;
    std::optional<Stream::Chunk> chunk;
    if (!s.chunks_.empty()) {
      chunk = std::move(s.chunks_.front());
      s.chunks_.pop_front();
      queuedBytes_ -= chunk->bytes.size();
      room_.NotifyAll();
      // Handed over before the file was emptied: not part of it any more.
      if (chunk->generation != generation) continue;
    }
    // Bytes on the disk come first: those before the chunk, or those the writer said are there.
    const std::int64_t onDisk = chunk ? chunk->offset : s.written_;
    // Small additions wait for more, but a submitted stream is finished whatever is left.
    if (!chunk && !submitted && (s.cut_ || !s.failure_.empty() || onDisk - s.taken_ < STEP_BYTES)) return;
    mutex_.Unlock();
    bool whole = false;
    bool madeNot = false;
    try {
      if (s.shaGeneration_ != generation) {
        s.sha_.Reset();
        s.hashed_ = 0;
        s.shaGeneration_ = generation;
        s.failure_.clear();
        s.cut_ = false;
      }
      const std::int64_t from = s.hashed_;
      if (chunk && s.failure_.empty() && !EnsureFile(s, s.failure_)) madeNot = true;
      whole = s.failure_.empty() && TakeUpTo(s, onDisk);
      if (whole && chunk) whole = Put(s, *chunk);
      if (whole && !submitted) StartWriteOut(s.Fd(), from, s.hashed_ - from);
    } catch (const std::exception& e) {
      // The digest failed (out of memory, or the crypto library): the finish reports it.
      s.failure_ = e.what();
    }
    mutex_.Lock();
    // Emptied meanwhile: what was read is void, and the next round starts over.
    if (s.generation_ != generation) continue;
    s.taken_ = s.hashed_;
    if (madeNot) s.notMade_ = true;
    if (!s.failure_.empty() && !s.Failed()) {
      s.failedText_ = s.failure_;
      s.failed_.store(true, std::memory_order_release);
    }
    // Every byte up to `written` was in the file before the frame thread said so, and only an
    // emptying (counted above) takes bytes away: a short read means another hand cut the file.
    if (!whole && s.failure_.empty()) {
      s.cut_ = true;
      // What comes after can never be the file's: the writer stops.
      if (!s.Failed()) {
        s.failedText_ = "the partial file got shorter while it was read";
        s.failed_.store(true, std::memory_order_release);
      }
    }
    if (!submitted || !s.chunks_.empty() || stopping_) continue;
    mutex_.Unlock();
    Outcome outcome = Conclude(s);
    mutex_.Lock();
    if (s.hasId_) {
      // Never allocates: Submit reserved room for every outstanding finish.
      ended_.emplace_back(s.id_, std::move(outcome));
      anyEnded_.store(true, std::memory_order_release);
      // The frame thread may be waiting for network activity with nothing else in flight.
      web_.Wake();
    } else {
      s.outcome_ = std::move(outcome);
      s.concluded_ = true;
      // Last: once it is seen, this worker touches the outcome no more.
      s.concludedAhead_.store(true, std::memory_order_release);
    }
    return;
  }
}

bool BundleFinisher::Put(Stream& s, const Stream::Chunk& chunk) {
  if (chunk.offset != s.hashed_) {
    s.failure_ = "bytes for offset " + std::to_string(chunk.offset) + " came after " + std::to_string(s.hashed_);
    return false;
  }
  if (!FileIo::WriteAll(s.Fd(), chunk.bytes, chunk.offset)) {
    s.failure_ = std::string("cannot write the partial file: ") + std::strerror(errno);
    return false;
  }
  s.sha_.Update(chunk.bytes.data(), chunk.bytes.size());
  s.hashed_ += static_cast<std::int64_t>(chunk.bytes.size());
  return true;
}

bool BundleFinisher::TakeUpTo(Stream& s, std::int64_t end) {
  thread_local std::vector<char> buffer(READ_CHUNK);
  while (s.hashed_ < end) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(end - s.hashed_, READ_CHUNK));
    const ssize_t got = ::pread(s.Fd(), buffer.data(), want, static_cast<off_t>(s.hashed_));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      s.failure_ = std::string("cannot read the partial file: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) return false;
    s.sha_.Update(buffer.data(), static_cast<std::size_t>(got));
    s.hashed_ += got;
  }
  return true;
}

BundleFinisher::Outcome BundleFinisher::Conclude(Stream& s) {
  Outcome outcome;
  const Target& target = s.target_;
  try {
    if (!s.failure_.empty()) {
      outcome.error = s.failure_;
      return outcome;
    }
    if (s.cut_) {
      outcome.error = "'" + target.partialPath + "' got shorter while it was read";
      return outcome;
    }
    if (s.hashed_ != target.size) {
      outcome.error = "the partial file has " + std::to_string(s.hashed_) + " bytes, the catalog says " +
                      std::to_string(target.size);
      return outcome;
    }
    const std::string digest = s.sha_.FinishHex();
    if (digest != target.sha256) {
      // These bytes can never become the bundle: a later try starts from nothing.
      s.file_.Reset();
      ::unlink(target.partialPath.c_str());
      outcome.error = "SHA-256 mismatch: the file has " + digest + ", the catalog says " + target.sha256;
      return outcome;
    }
    // No flush here: a killed process leaves the page cache intact, and for a power loss the
    // cache's record lists a bundle only after it has been flushed; a bundle it does not list is
    // hashed again before it counts.
    if (s.file_.Close() != 0) {
      outcome.error = Reason("cannot write", target.partialPath, errno);
      return outcome;
    }
    int renamed = 0;
    {
      MutexLock changing(FolderChanges());
      renamed = ::rename(target.partialPath.c_str(), target.bundlePath.c_str());
    }
    if (renamed != 0) {
      outcome.error = Reason("cannot move the bundle into the cache at", target.bundlePath, errno);
      return outcome;
    }
    if (target.cache != nullptr) target.cache->Admit(target.bundle);
    outcome.succeeded = true;
  } catch (const std::exception& e) {
    // Out of memory, or the digest could not be finished: reported as the bundle's failure.
    outcome.succeeded = false;
    outcome.error = e.what();
  }
  return outcome;
}
