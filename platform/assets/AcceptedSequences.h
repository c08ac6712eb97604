#pragma once
// The highest sequence number accepted so far for each catalog id and channel, kept in the cache
// folder (<id>.sequence beside <id>.json) so that no later fetch, and no reinstall that drops the
// cached catalog, can take a client back to an older signed catalog. Frame thread only.
//
// The file is JSON: {"format": 1, "channels": [{"channel": "live", "sequence": 4, "sha256": "…"}]}
// (the channel "" for catalogs without one). It is replaced atomically, and only ever grows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Result.h"

class AcceptedSequences {
 public:
  struct Accepted {
    std::string channel;
    std::int64_t sequence = 0;
    std::string sha256;  // of the catalog accepted with that sequence
  };

  explicit AcceptedSequences(std::string cacheFolder) : cacheFolder_(std::move(cacheFolder)) {}

  // What was accepted for the id and channel; none when nothing was. A record that cannot be read
  // fails (the caller decides; it never counts as "nothing").
  Result<std::optional<Accepted>> Find(const std::string& catalogId, const std::string& channel) const;

  // Records an accepted catalog (its sequence is not lower than the recorded one: the caller
  // checked). std::runtime_error when the file cannot be written; the old record stays then.
  void Record(const std::string& catalogId, const Accepted& accepted) const;

  // The record's path for an id.
  std::string PathOf(const std::string& catalogId) const { return cacheFolder_ + "/" + catalogId + ".sequence"; }

  // Reads and writes the record's text; the failure names what is wrong with it.
  static Result<std::vector<Accepted>> Parse(const std::string& text);
  static std::string Write(const std::vector<Accepted>& channels);

 private:
  Result<std::vector<Accepted>> ReadAll(const std::string& catalogId) const;

  std::string cacheFolder_;
};
