/*
 * Ties HTTP validators to the exact bytes they were served with. The constructor loads the copy
 * and its record, Conditional sends the record along, BodyOf turns the answer into bytes, and Keep
 * stores what the next request needs. copy_ can be set without record_, but record_ is set only
 * together with copy_.
 */
#include "platform/assets/ConditionalCopy.h"

#include <algorithm>
#include <stdexcept>

#include "platform/assets/ContentFiles.h"
#include "platform/assets/Sha256.h"

namespace {

constexpr std::string_view SHA256 = "sha256 ";
constexpr std::string_view ETAG = "etag ";
constexpr std::string_view LAST_MODIFIED = "last-modified ";

bool IsLowerHexDigest(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// One "<prefix><value>\n" line off the front of `text`; false when it has another form.
bool TakeLine(std::string_view& text, std::string_view prefix, std::string& value) {
  const std::size_t end = text.find('\n');
  // The last test keeps the length taken below from wrapping under zero. An empty value is fine:
  // "etag \n" gives "".
  if (end == std::string_view::npos || text.compare(0, prefix.size(), prefix) != 0 || end < prefix.size()) return false;
  value = std::string(text.substr(prefix.size(), end - prefix.size()));
  text.remove_prefix(end + 1);
  return true;
}

std::string ValidatorsPath(const std::string& copyPath) { return copyPath + ".validators"; }

}  // namespace

std::string ConditionalCopy::Format(const Record& record) {
  return std::string(SHA256) + record.sha256 + "\n" + std::string(ETAG) + record.etag + "\n" + std::string(LAST_MODIFIED) +
         record.lastModified + "\n";
}

std::optional<ConditionalCopy::Record> ConditionalCopy::Parse(std::string_view text) {
  Record record;
  // The lines are taken in Format's order, and text left over after the third refuses the record.
  if (!TakeLine(text, SHA256, record.sha256) || !TakeLine(text, ETAG, record.etag) ||
      !TakeLine(text, LAST_MODIFIED, record.lastModified) || !text.empty()) {
    return std::nullopt;
  }
  if (!IsLowerHexDigest(record.sha256)) return std::nullopt;
  // These values go back out as request headers, so one that may not be sent spoils the whole
  // record.
  for (const std::string* value : {&record.etag, &record.lastModified}) {
    if (!value->empty() && !WebRequest::IsSendableValidator(*value)) return std::nullopt;
  }
  // With neither value there is nothing to make a request conditional with.
  if (record.etag.empty() && record.lastModified.empty()) return std::nullopt;
  return record;
}

ConditionalCopy::ConditionalCopy(std::string copyPath) : copyPath_(std::move(copyPath)) {
  copy_ = ContentFiles::ReadIfExists(copyPath_);
  if (!copy_) return;
  const std::optional<std::string> text = ContentFiles::ReadIfExists(ValidatorsPath(copyPath_));
  if (!text) return;
  std::optional<Record> record = Parse(*text);
  // On a mismatch the copy stays loaded but the record is dropped, so the next request is
  // unconditional.
  if (record && record->sha256 == Sha256::Hex(*copy_)) record_ = std::move(record);
}

WebRequest::Options ConditionalCopy::Conditional(WebRequest::Options options) const {
  if (record_) {
    options.ifNoneMatch = record_->etag;
    options.ifModifiedSince = record_->lastModified;
  }
  return options;
}

Result<std::string> ConditionalCopy::BodyOf(const WebRequest& request) const {
  if (!request.NotModified()) return request.Text();
  if (!record_ || !copy_) return Failure{"the server answered 304 (not modified), but no copy is kept"};
  return *copy_;
}

void ConditionalCopy::Keep(const WebRequest& request, const std::string& bytes, bool writeCopy) {
  // A 304 confirms the record already kept, so there is nothing to store.
  if (request.NotModified()) return;
  if (request.ETag().empty() && request.LastModified().empty()) return;
  // Validators that a change within the same second could share would let a 304 stand for a file
  // that has changed: the next request goes without them.
  if (!request.ValidatorsSettled()) return;
  const Record record{Sha256::Hex(bytes), request.ETag(), request.LastModified()};
  if (record_ && *record_ == record && copy_ && (!writeCopy || *copy_ == bytes)) return;
  if (writeCopy && (!copy_ || *copy_ != bytes)) {
    // The copy goes first: if the second write never happens, the old record names another digest
    // and is ignored on the next load.
    ContentFiles::WriteAtomically(copyPath_, bytes);
    copy_ = bytes;
  }
  ContentFiles::WriteAtomically(ValidatorsPath(copyPath_), Format(record));
  record_ = record;
  // The caller put these bytes on disk; keeping them here too lets BodyOf answer a later 304.
  if (!writeCopy) copy_ = bytes;
}
