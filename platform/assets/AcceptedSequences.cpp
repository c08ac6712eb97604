/*
 * Keeps one small JSON record per catalog id, listing the sequence and hash last accepted on each
 * channel. Reads go from file text through Parse to a list, with problems returned as failures; a
 * write reads the list, changes one entry and replaces the whole file. A file that does not exist
 * is an empty list, whereas a damaged one makes Find fail and Record start afresh. Nothing here
 * locks between the read and the write, so calls must not overlap.
 */
#include "platform/assets/AcceptedSequences.h"

#include <nlohmann/json.hpp>

#include "platform/assets/ContentCatalog.h"
#include "platform/assets/ContentFiles.h"
#include "platform/assets/PathRules.h"
#include "platform/core/Errors.h"
#include "platform/core/JsonValue.h"

// All or nothing: the first bad item fails the whole text, so a caller never gets part of a list.
Result<std::vector<AcceptedSequences::Accepted>> AcceptedSequences::Parse(const std::string& text) {
  JsonValue root;
  try {
    root = JsonValue::Parse(text);
  } catch (const FormatError& e) {
    return Failure{std::string("not JSON: ") + e.what()};
  }
  // A root that is not a dictionary gives a null format and is refused below, before
  // root.Find("channels") is reached.
  const JsonValue* format = root.IsDictionary() ? root.Find("format") : nullptr;
  if (format == nullptr || !format->IsInteger() || format->AsInteger() != 1) return Failure{"not a record of format 1"};
  const JsonValue* channels = root.Find("channels");
  if (channels == nullptr || !channels->IsList()) return Failure{"\"channels\" must be a list"};
  std::vector<Accepted> out;
  for (std::size_t i = 0; i < channels->Size(); ++i) {
    const JsonValue& item = channels->At(i);
    const std::string where = "channel " + std::to_string(i) + ": ";
    const JsonValue* channel = item.IsDictionary() ? item.Find("channel") : nullptr;
    const JsonValue* sequence = item.IsDictionary() ? item.Find("sequence") : nullptr;
    const JsonValue* sha256 = item.IsDictionary() ? item.Find("sha256") : nullptr;
    if (channel == nullptr || !channel->IsString() || sequence == nullptr || !sequence->IsInteger() ||
        sha256 == nullptr || !sha256->IsString()) {
      return Failure{where + "needs \"channel\", \"sequence\" and \"sha256\""};
    }
    // The empty name is let through because it is a valid key here, though not a channel name.
    if (!channel->AsString().empty() && !ContentCatalog::IsChannelName(channel->AsString())) {
      return Failure{where + "not a channel name"};
    }
    if (sequence->AsInteger() < 0 || sequence->AsInteger() > ContentCatalog::MAX_SEQUENCE) {
      return Failure{where + "the sequence is out of range"};
    }
    if (!PathRules::IsSha256Hex(sha256->AsString())) return Failure{where + "\"sha256\" is not 64 hex digits"};
    // Find stops at the first match, so a second entry for a channel could hide a higher sequence.
    for (const Accepted& earlier : out) {
      if (earlier.channel == channel->AsString()) return Failure{where + "the channel is listed twice"};
    }
    out.push_back({channel->AsString(), sequence->AsInteger(), sha256->AsString()});
  }
  return out;
}

// Must stay in step with Parse, which demands format 1 and these keys. The ordered type keeps keys
// in insertion order, so equal lists give equal text.
std::string AcceptedSequences::Write(const std::vector<Accepted>& channels) {
  nlohmann::ordered_json root;
  root["format"] = 1;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Accepted& accepted : channels) {
    nlohmann::ordered_json item;
    item["channel"] = accepted.channel;
    item["sequence"] = accepted.sequence;
    item["sha256"] = accepted.sha256;
    list.push_back(std::move(item));
  }
  root["channels"] = std::move(list);
  return root.dump(2) + "\n";
}

Result<std::vector<AcceptedSequences::Accepted>> AcceptedSequences::ReadAll(const std::string& catalogId) const {
  std::optional<std::string> text;
  try {
    text = ContentFiles::ReadIfExists(PathOf(catalogId));
  } catch (const std::runtime_error& e) {
    return Failure{e.what()};
  }
  // No file is the normal state before the first Record, hence an empty list and not a failure.
  if (!text) return std::vector<Accepted>();
  Result<std::vector<Accepted>> parsed = Parse(*text);
  if (!parsed) return Failure{"the record '" + PathOf(catalogId) + "' is damaged: " + parsed.error()};
  return parsed;
}

// Three outcomes to tell apart: a failure, success with an empty optional (nothing accepted yet),
// and success with the entry.
Result<std::optional<AcceptedSequences::Accepted>> AcceptedSequences::Find(const std::string& catalogId,
                                                                           const std::string& channel) const {
  const Result<std::vector<Accepted>> all = ReadAll(catalogId);
  if (!all) return Failure{all.error()};
  for (const Accepted& accepted : all.value()) {
    if (accepted.channel == channel) return std::optional<Accepted>(accepted);
  }
  return std::optional<Accepted>();
}

void AcceptedSequences::Record(const std::string& catalogId, const Accepted& accepted) const {
  Result<std::vector<Accepted>> read = ReadAll(catalogId);
  // A damaged record is replaced: the catalog just accepted passed every other floor.
  std::vector<Accepted> all = read ? std::move(read).value() : std::vector<Accepted>();
  bool found = false;
  for (Accepted& entry : all) {
    if (entry.channel != accepted.channel) continue;
    found = true;
    // With 4 recorded, a 3 returns here and the file stays untouched; a 4 or 5 replaces the entry,
    // hash included.
    if (accepted.sequence < entry.sequence) return;  // never goes down
    entry = accepted;
  }
  if (!found) all.push_back(accepted);
  ContentFiles::EnsureFolder(cacheFolder_);
  ContentFiles::WriteAtomically(PathOf(catalogId), Write(all));
}
