#pragma once
// Bundle transfers on a thread of their own: a curl multi handle pumped there, so that bytes
// arrive (and are written to the partial files) at the speed of the network whatever the frame
// rate. Their completions are handed to the frame thread, in Deliver.
//
// Add, Remove and Deliver are for the frame thread. An added transfer's callbacks (body, header)
// run on the transfer thread until it ends or is removed; Remove returns only once none of them
// runs any more and none will, so the caller may free what they use right after. Destruction
// stops the thread; transfers still added are dropped without their completion.
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Mutex.h"

class WebService;

class BundleTransfers {
 public:
  using Done = std::function<void(CURLcode result)>;
  // Runs on the transfer thread the moment the transfer ends, before its completion is queued for
  // the frame thread: work that needs nothing of the frame thread starts without waiting for a
  // frame. Must not throw.
  using EndedHere = std::function<void(CURLcode result)>;

  // While transfers are outstanding, the web pump's WaitForActivity waits for them too, and a
  // completion wakes it; `web` must outlive this object.
  explicit BundleTransfers(WebService& web);
  ~BundleTransfers();
  BundleTransfers(const BundleTransfers&) = delete;
  BundleTransfers& operator=(const BundleTransfers&) = delete;

  // Transfers that run at once; those added beyond it wait in order and start on the transfer
  // thread as soon as one ends, without waiting for a frame.
  void SetLimit(std::size_t limit);
  // std::runtime_error when the thread cannot be started.
  void Add(void* easy, Done done, EndedHere endedHere = {});
  void Remove(void* easy);
  // Takes a handle whose transfer has ended or was removed (or that was never added) and frees it
  // on the transfer thread, where its buffers were used, instead of on the frame thread.
  void Dispose(void* easy);
  // Runs the completions of the transfers that ended since the last call; returns how many ended.
  std::size_t Deliver();

 private:
  void Loop();

  WebService& web_;
  void* multi_ = nullptr;
  // Frame thread only.
  std::unordered_map<void*, Done> waiting_;

  Mutex mutex_;
  CondVar removed_;
  std::vector<std::pair<void*, EndedHere>> toAdd_ GUARDED_BY(mutex_);  // waiting to start, in order
  std::size_t limit_ GUARDED_BY(mutex_) = 8;
  std::vector<void*> toRemove_ GUARDED_BY(mutex_);
  std::vector<void*> toDispose_ GUARDED_BY(mutex_);
  std::uint64_t removeAsked_ GUARDED_BY(mutex_) = 0;
  std::uint64_t removeDone_ GUARDED_BY(mutex_) = 0;
  std::vector<std::pair<void*, CURLcode>> ended_ GUARDED_BY(mutex_);
  // Set with each end (under the lock), taken by Deliver: a frame with nothing ended takes no lock.
  std::atomic<bool> anyEnded_{false};
  bool stopping_ GUARDED_BY(mutex_) = false;
  // Transfer thread only.
  std::unordered_map<void*, EndedHere> running_;
  std::thread thread_;
};
