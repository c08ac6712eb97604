#pragma once
// Hands ended work to its completions on the frame thread: each one at most once, in the order the
// work ended, taken out of `waiting` before it runs (a completion may start or end other work), and
// with one outside-work count of the web pump given back for each. An outcome whose completion is
// gone (its owner let go) is dropped. An exception from a completion is logged and the rest still run.
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/web/WebService.h"

template <class Key, class Outcome, class Completion>
void RunEndedWork(std::vector<std::pair<Key, Outcome>>& ended, std::unordered_map<Key, Completion>& waiting,
                  WebService& web, const char* what) {
  for (auto& [key, outcome] : ended) {
    const auto it = waiting.find(key);
    if (it == waiting.end()) continue;
    const Completion done = std::move(it->second);
    waiting.erase(it);
    web.RemoveOutsideWork();
    try {
      done(std::move(outcome));
    } catch (const std::exception& e) {
      Log::Exception(e.what(), std::string("in the completion of ") + what);
    }
  }
}
