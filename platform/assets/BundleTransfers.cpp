/*
 * Pumps curl transfers on one thread and passes work between it and the frame thread through
 * queues guarded by mutex_. Add, Remove and Dispose leave their requests there, and Loop takes
 * them up at the start of its next round. Loop queues each ended transfer in ended_, from where
 * Deliver runs the completions on the frame thread. The thread starts with the first Add and runs
 * until the destructor stops it.
 */
#include "platform/assets/BundleTransfers.h"

#include <curl/curl.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/assets/EndedWork.h"
#include "platform/core/Log.h"
#include "platform/core/ThreadName.h"
#include "platform/web/WebService.h"

namespace {
// The longest the thread sleeps without news; adds, removals and stop wake it at once.
constexpr int POLL_MILLISECONDS = 100;
}  // namespace

BundleTransfers::BundleTransfers(WebService& web) : web_(web), multi_(curl_multi_init()) {
  if (multi_ == nullptr) throw std::runtime_error("cannot create the bundle transfer pump");
}

BundleTransfers::~BundleTransfers() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  if (thread_.joinable()) {
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    thread_.join();
  }
  // Add counted one piece of outside work for each handle; those still in waiting_ give theirs
  // back here.
  for (std::size_t i = 0; i < waiting_.size(); ++i) web_.RemoveOutsideWork();
  {
    MutexLock lock(mutex_);
    // The thread has been joined and detached its running transfers on the way out, so these
    // handles can be freed before the multi handle they ran on.
    for (void* easy : toDispose_) curl_easy_cleanup(static_cast<CURL*>(easy));
    toDispose_.clear();
  }
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void BundleTransfers::SetLimit(std::size_t limit) {
  {
    MutexLock lock(mutex_);
    // At least one: with a limit of 0 the loop would never start a waiting transfer.
    limit_ = std::max<std::size_t>(limit, 1);
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void BundleTransfers::Add(void* easy, Done done, EndedHere endedHere) {
  if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  waiting_[easy] = std::move(done);
  web_.AddOutsideWork();
  bool first = false;
  {
    MutexLock lock(mutex_);
    first = toAdd_.empty();
    toAdd_.emplace_back(easy, std::move(endedHere));
  }
  // Behind others waiting, it is taken up with them: the thread was woken for the first, or
  // takes the next as soon as a running transfer ends.
  if (first) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void BundleTransfers::Remove(void* easy) {
  // A handle that is no longer registered has nothing to undo, so a repeated Remove leaves the
  // outside work count alone.
  if (waiting_.erase(easy) == 0) return;
  web_.RemoveOutsideWork();
  MutexLock lock(mutex_);
  // Not yet taken up by the thread: it never starts.
  if (const auto it = std::find_if(toAdd_.begin(), toAdd_.end(), [easy](const auto& added) { return added.first == easy; });
      it != toAdd_.end()) {
    toAdd_.erase(it);
  } else {
    toRemove_.push_back(easy);
    // If four removals were asked for before, this one is ticket 5. Loop sets removeDone_ to
    // removeAsked_ under the lock that covers its detaching, so once it reaches 5 this handle is
    // out of curl and its callbacks are over.
    const std::uint64_t ticket = ++removeAsked_;
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    while (removeDone_ < ticket && !stopping_) removed_.Wait(mutex_);
  }
  // Ended meanwhile: its completion is dropped with it.
  std::erase_if(ended_, [easy](const std::pair<void*, int>& e) { return e.first == easy; });
}

void BundleTransfers::Dispose(void* easy) {
  if (easy == nullptr) return;
  // Without a thread no round would ever collect the handle, so it is freed on the spot.
  if (!thread_.joinable()) {
    curl_easy_cleanup(static_cast<CURL*>(easy));
    return;
  }
  MutexLock lock(mutex_);
  toDispose_.push_back(easy);
}

std::size_t BundleTransfers::Deliver() {
  // The flag is cleared before the list is taken. An end that arrives in between is either in this
  // list or sets the flag again; the other order could clear the flag of an end left in the list.
  if (!anyEnded_.exchange(false, std::memory_order_acq_rel)) return 0;
  std::vector<std::pair<void*, CURLcode>> ended;
  {
    MutexLock lock(mutex_);
    ended.swap(ended_);
  }
  RunEndedWork(ended, waiting_, web_, "a bundle transfer");
  return ended.size();
}

void BundleTransfers::Loop() {
  NameThisThread("bundle-transfer");
  CURLM* multi = static_cast<CURLM*>(multi_);
  std::vector<void*> disposing;
  for (;;) {
    {
      MutexLock lock(mutex_);
      if (stopping_) break;
      // Taken under the same lock as toRemove_: a handle removed and then disposed is detached
      // from the multi handle before it is freed below.
      disposing.swap(toDispose_);
      for (void* easy : toRemove_) {
        // A transfer that ended by itself has already left running_ and the multi handle, so there
        // is nothing to detach.
        if (running_.erase(easy) != 0) curl_multi_remove_handle(multi, static_cast<CURL*>(easy));
      }
      toRemove_.clear();
      std::size_t taken = 0;
      // With a limit of 8, 6 running and 5 waiting, two start and three keep their order. A handle
      // that curl refuses takes no slot and is queued as ended.
      while (taken < toAdd_.size() && running_.size() < limit_) {
        auto& [easy, endedHere] = toAdd_[taken++];
        if (curl_multi_add_handle(multi, static_cast<CURL*>(easy)) == CURLM_OK) {
          running_.emplace(easy, std::move(endedHere));
        } else {
          ended_.emplace_back(easy, CURLE_FAILED_INIT);
          anyEnded_.store(true, std::memory_order_release);
        }
      }
      toAdd_.erase(toAdd_.begin(), toAdd_.begin() + static_cast<std::ptrdiff_t>(taken));
      removeDone_ = removeAsked_;
    }
    removed_.NotifyAll();
    for (void* easy : disposing) curl_easy_cleanup(static_cast<CURL*>(easy));
    disposing.clear();
    int still = 0;
    curl_multi_perform(multi, &still);
    bool anyEnded = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      // Both values are read out first: curl's message is no longer valid once the handle is
      // removed.
      CURL* easy = message->easy_handle;
      const CURLcode result = message->data.result;
      curl_multi_remove_handle(multi, easy);
      if (const auto it = running_.find(easy); it != running_.end()) {
        const EndedHere endedHere = std::move(it->second);
        running_.erase(it);
        // Called without mutex_, so longer work here does not block the frame thread in Add or
        // Deliver, and before the end is queued, so it has finished when the completion runs.
        if (endedHere) endedHere(result);
      }
      MutexLock lock(mutex_);
      ended_.emplace_back(easy, result);
      anyEnded_.store(true, std::memory_order_release);
      anyEnded = true;
    }
    if (anyEnded) {
      web_.Wake();
      // A slot came free: the next waiting transfer starts now, not after the poll.
      MutexLock lock(mutex_);
      if (!toAdd_.empty()) continue;
    }
    curl_multi_poll(multi, nullptr, 0, POLL_MILLISECONDS, nullptr);
  }
  // Reached only when stopping: transfers still running are detached without being reported as
  // ended.
  for (const auto& [easy, endedHere] : running_) curl_multi_remove_handle(multi, static_cast<CURL*>(easy));
  running_.clear();
  {
    MutexLock lock(mutex_);
    // The detaching above answers every removal asked for so far, so a waiting Remove can return.
    removeDone_ = removeAsked_;
  }
  removed_.NotifyAll();
}
