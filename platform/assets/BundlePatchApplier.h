#pragma once
// Turns a downloaded, checked patch and the cached bundle it starts from into the new bundle, on
// a worker thread of its own: the result is streamed into the bundle's partial file, hashed as it
// is written, and renamed into the cache only when its size and SHA-256 are the catalog's. The
// patch file is removed either way: once applied it is of no more use, and one that gave a wrong
// result must not be applied again.
//
// Submit, Deliver and the failed-patch record are for the frame thread. Each submitted job's
// outcome is handed to its completion there, in a later Deliver, exactly once, unless this object
// goes first. Destruction waits for the job being applied (it ends as it would have); jobs not
// begun are dropped with their completions, and their patch files stay for a later try.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/assets/ResourceLocation.h"
#include "platform/core/Mutex.h"

class BundleCache;
class WebService;

class BundlePatchApplier {
 public:
  struct Job {
    std::string patchPath;    // the complete, checked patch file
    std::string basePath;     // the cached bundle the patch starts from
    std::int64_t baseSize = 0;
    std::string partialPath;  // where the result is written
    std::string bundlePath;   // its place in the cache
    BundleRequestOptions bundle;
    const BundleCache* cache = nullptr;  // told of the bundle once it is renamed there
  };
  struct Outcome {
    bool succeeded = false;
    std::string error;
  };
  using Completion = std::function<void(Outcome&&)>;

  // `web` must outlive this object: outstanding jobs count as its outside work.
  explicit BundlePatchApplier(WebService& web) : web_(web) {}
  ~BundlePatchApplier();
  BundlePatchApplier(const BundlePatchApplier&) = delete;
  BundlePatchApplier& operator=(const BundlePatchApplier&) = delete;

  // std::system_error when the worker cannot be started; `done` then never runs.
  void Submit(Job job, Completion done);
  void Deliver();
  std::size_t Pending() const { return completions_.size(); }

  // Patches that failed in this run (by their SHA-256) are not chosen again; the whole bundle is.
  void MarkFailed(const std::string& patchSha256) { failed_.insert(patchSha256); }
  bool HasFailed(const std::string& patchSha256) const { return failed_.count(patchSha256) != 0; }

  // The work itself, on the calling thread; never throws.
  static Outcome Apply(const Job& job);

 private:
  void Loop();

  WebService& web_;
  // Frame thread only.
  std::uint64_t nextId_ = 0;
  std::unordered_map<std::uint64_t, Completion> completions_;
  std::unordered_set<std::string> failed_;

  // Shared with the worker, under mutex_.
  Mutex mutex_;
  CondVar wake_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::deque<std::pair<std::uint64_t, Job>> queue_ GUARDED_BY(mutex_);
  std::vector<std::pair<std::uint64_t, Outcome>> ended_ GUARDED_BY(mutex_);
  std::thread worker_ GUARDED_BY(mutex_);
};
