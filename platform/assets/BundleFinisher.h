#pragma once
// Finishes downloaded bundles on worker threads. Between a bundle's last byte and its use come
// steps that block for milliseconds each (the SHA-256 over the file, the rename into the cache);
// on the frame thread they stalled every transfer with them, once per bundle. Most of that work
// is done while the bundle still arrives: the transfer hands its bytes over in memory (Append) and
// a worker writes them to the partial file, digests them and starts their write-out to the disk,
// so that the transfer thread only receives and once the last byte is in, only the tail is left.
// Bytes already on the disk (a resumed file) are read back and digested first.
// Nothing is flushed per bundle: the cache's record makes renamed bundles durable in batches.
//
// Open, Written, Emptied, Abandon, Submit and Deliver are for the frame thread; Append and
// FinishAhead for the thread that writes the stream. The outcome of a submitted finish is handed
// to its completion there, in a later Deliver, exactly once, unless this object goes first.
// Destruction (on the frame thread) waits for the workers' current steps:
// a finish that has begun to rename ends as it would have (a bundle that checked out is
// in the cache); one not begun is dropped, and its partial file stays on the disk for a later
// download to finish without a transfer. Their completions never run and are destroyed there, on
// the frame thread. Bytes handed over and not yet written are written then, on the frame thread,
// so that no received byte is lost. Besides the finisher's own queues, the workers touch only the
// streams they take, the files named in them, and the web pump's thread-safe wake-up.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/assets/BundleCache.h"
#include "platform/assets/ResourceLocation.h"
#include "platform/assets/Sha256.h"
#include "platform/core/Mutex.h"
#include "platform/core/UniqueFd.h"

class WebService;

class BundleFinisher {
 public:
  // The workers mostly wait for the disk; a few of them let the digests of several bundles overlap.
  static constexpr std::size_t DEFAULT_THREADS = 4;
  // A worker takes up a stream once this much more has been written since its last turn: large
  // reads for the digest, and write-out started in pieces the disk handles well.
  static constexpr std::int64_t STEP_BYTES = 256 * 1024;
  // Bytes handed over and not yet written, across all streams, beyond which Append waits for the
  // workers: when the disk is slower than the network, memory stays bounded and the transfers slow.
  static constexpr std::size_t MAX_QUEUED_BYTES = 32 * 1024 * 1024;

  // Where a complete partial file goes.
  struct Target {
    std::string partialPath;
    std::string bundlePath;    // its place in the cache once it checks out
    std::string bundleFolder;  // the folder of bundlePath
    std::string sha256;        // the catalog's digest, lower-case hex
    std::int64_t size = 0;     // the catalog's size
    // Told of the bundle once it is renamed into the cache (it makes the bundle durable later).
    const BundleCache* cache = nullptr;
    BundleRequestOptions bundle;
  };
  struct Outcome {
    bool succeeded = false;
    // When not: why. A file whose bytes are not the bundle has been removed already.
    std::string error;
  };
  // An exception escaping it is logged; the other completions still run.
  using Completion = std::function<void(Outcome&&)>;

  // One partial file being written on the frame thread and read behind it by the workers. It owns
  // the file; the descriptor stays open until the frame thread and the workers have all let go.
  class Stream {
   public:
    // -1 until a file is attached (a stream may be opened before its file is made).
    int Fd() const { return file_.get(); }
    // A worker could not write or read the file: whoever writes the stream may stop (FailureOf says why).
    bool Failed() const { return failed_.load(std::memory_order_acquire); }

   private:
    friend class BundleFinisher;
    explicit Stream(UniqueFd file) : file_(std::move(file)) {}

    struct Chunk {
      std::string bytes;
      std::int64_t offset = 0;
      std::uint64_t generation = 0;  // of the file when it was handed over
    };

    UniqueFd file_;
    std::atomic<bool> failed_{false};
    // Under the finisher's mutex.
    std::int64_t written_ = 0;        // bytes [0, written_) are in the file
    std::uint64_t generation_ = 0;    // counts the times the file was emptied
    std::int64_t taken_ = 0;          // bytes the worker has digested, as it last said
    bool queued_ = false;             // waiting for a worker
    bool busy_ = false;               // a worker has it
    bool abandoned_ = false;          // nobody will submit it
    bool submitted_ = false;
    std::uint64_t id_ = 0;            // of its completion, once submitted
    bool hasId_ = false;              // Submit has given it one
    bool concluded_ = false;          // finished ahead of Submit: outcome_ waits for it
    std::atomic<bool> concludedAhead_{false};  // the same, readable without the lock
    Outcome outcome_;
    std::deque<Chunk> chunks_;        // handed over, to be written in order
    std::string failedText_;          // why failed_ is set
    Target target_;
    // Only the worker that has it (busy_) touches these.
    Sha256 sha_;
    std::uint64_t shaGeneration_ = 0;
    std::int64_t hashed_ = 0;
    std::string failure_;
    bool cut_ = false;  // the file got shorter without being emptied
    // A file to be made (OpenLater) by whoever writes its first bytes; set once, before the stream
    // is shared.
    std::string makePath_;
    const BundleCache* makeCache_ = nullptr;
    bool notMade_ = false;  // under the finisher's mutex: making it failed (failedText_ says why)
  };

  // Threads are started as work comes, up to `threads` (at least 1). While finishes are
  // outstanding, the web pump's WaitForActivity waits for them too; `web` must outlive this object.
  BundleFinisher(WebService& web, std::size_t threads = DEFAULT_THREADS);
  ~BundleFinisher();
  BundleFinisher(const BundleFinisher&) = delete;
  BundleFinisher& operator=(const BundleFinisher&) = delete;

  // Takes the open partial file. std::runtime_error when no digest can be set up.
  std::shared_ptr<Stream> Open(UniqueFd file);
  // A stream whose partial file (emptied) is made, with the cache's OpenPartialFile, by the worker
  // that writes its first bytes handed over: nothing waits for the folder before bytes are there.
  // `cache` must outlive the stream. Only Append writes such a stream.
  std::shared_ptr<Stream> OpenLater(std::string path, const BundleCache& cache);
  // Bytes [0, size) of the stream's file are written.
  void Written(const std::shared_ptr<Stream>& stream, std::int64_t size);
  // Bytes that belong at `offset` of the stream's file, right after the ones handed over or
  // written before: a worker writes and digests them. Waits while MAX_QUEUED_BYTES are queued.
  // Any thread, one at a time per stream, and only before the stream is abandoned, finished ahead
  // or submitted (std::logic_error after). A failure to write shows in Failed and in the finish.
  void Append(const std::shared_ptr<Stream>& stream, std::string bytes, std::int64_t offset);
  // Why a stream Failed; empty when it did not. `notMade`, when given, is told whether its file
  // could not be made (the cache's folder, not the bytes).
  std::string FailureOf(Stream& stream, bool* notMade = nullptr);
  // Every byte is handed over: the finish starts now, on the thread that wrote the stream, before
  // anyone knows its completion. The frame thread's Submit of the same stream, with the same
  // target, follows (its outcome may be ready by then) unless the stream is abandoned.
  void FinishAhead(const std::shared_ptr<Stream>& stream, Target target);
  // Call before emptying the file: what the workers read of it so far no longer counts.
  void Emptied(Stream& stream);
  // The stream will not be submitted (its transfer failed or was dropped): workers leave it. Bytes
  // handed over and not yet written are written before it returns, so a resume finds them.
  void Abandon(Stream& stream);
  // Every byte is written: checks it against the target and renames it into the cache. std::system_error
  // when no worker thread can be started; the stream is then dropped and `done` never runs.
  void Submit(std::shared_ptr<Stream> stream, Target target, Completion done);
  // Runs the completions of the finishes that have ended since the last call, in the order they
  // ended.
  void Deliver();
  // Submitted, not yet delivered.
  std::size_t Pending() const { return completions_.size(); }
  // Submitted and not yet ended by a worker: each holds its partial file open. Ended ones that
  // only wait for the next Deliver hold nothing, so they do not count against a backlog.
  std::size_t InWork();
  // Tests only: while held, no worker takes up a stream, so a test can see a download whose bytes
  // are all in and whose finish has not begun, whatever the threads' timing.
  void SetHeldForTesting(bool held);

 private:
  // Under mutex_: queues the stream for a worker, starting one when none is free. std::system_error
  // when there is no worker at all and none can be started; a warning for the log (written by the
  // caller once the lock is let go) when fewer workers than wanted could be started.
  void Enqueue(const std::shared_ptr<Stream>& stream, std::string& warning) REQUIRES(mutex_);
  void Work();
  // Makes a stream's file from OpenLater when it has none yet; false with the failure said (in
  // failure_ for a worker). Only by the one thread that has the stream.
  static bool EnsureFile(Stream& stream, std::string& failure);
  // One turn of a worker on a stream it has marked busy; lets the lock go while it reads and
  // returns with it held.
  void Turn(const std::shared_ptr<Stream>& stream) REQUIRES(mutex_);
  // Digests and starts the write-out of bytes [hashed_, end) of the stream's file; false when the
  // file got shorter (it is being emptied) or cannot be read (failure_ set).
  static bool TakeUpTo(Stream& stream, std::int64_t end);
  // Writes and digests a chunk right after the bytes digested; false with failure_ set when it cannot.
  static bool Put(Stream& stream, const Stream::Chunk& chunk);
  // Writes chunks on the calling thread, in order, while they belong to the file's `generation`
  // (making the file first when it has none).
  static void WriteOut(Stream& stream, const std::deque<Stream::Chunk>& chunks, std::uint64_t generation);
  // Takes every queued chunk of the stream off the count.
  std::deque<Stream::Chunk> TakeChunks(Stream& stream) REQUIRES(mutex_);
  // The last steps of a stream whose every byte has been digested; never throws.
  static Outcome Conclude(Stream& stream);

  WebService& web_;
  const std::size_t maxThreads_;
  // Frame thread only.
  std::uint64_t nextId_ = 0;
  std::unordered_map<std::uint64_t, Completion> completions_;
  // Outcomes of finishes that ended ahead of their Submit, for the next Deliver.
  std::vector<std::pair<std::uint64_t, Outcome>> readyNow_;

  // Shared with the workers. A stream's fields marked "under the finisher's mutex" are guarded by
  // mutex_ too, which the analysis cannot name from inside Stream.
  Mutex mutex_;
  CondVar wake_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  bool held_ GUARDED_BY(mutex_) = false;  // SetHeldForTesting
  std::size_t idle_ GUARDED_BY(mutex_) = 0;
  std::vector<std::thread> workers_ GUARDED_BY(mutex_);
  std::deque<std::shared_ptr<Stream>> queue_ GUARDED_BY(mutex_);
  CondVar letGo_;    // a worker let go of a stream
  CondVar room_;     // queued bytes went below MAX_QUEUED_BYTES
  std::size_t queuedBytes_ GUARDED_BY(mutex_) = 0;
  std::vector<std::pair<std::uint64_t, Outcome>> ended_ GUARDED_BY(mutex_);
  // Set with each outcome posted (under the lock), taken by Deliver: a frame with nothing ended
  // takes no lock.
  std::atomic<bool> anyEnded_{false};
};
