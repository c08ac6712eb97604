#pragma once
// A kept copy of a small remote file (a catalog, its hash file) with the validators it was served
// with (ETag, Last-Modified), so that the next request for it can be conditional and a 304 reuses
// the copy. The validators live in their own file beside the copy, "<copy>.validators", written
// atomically; it names the SHA-256 of the copy it describes, so validators left beside another
// copy (a crash between the two writes, a copy replaced by someone else) are never sent.
//
// Frame thread; reads and writes the disk when asked (two small files).
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Result.h"
#include "platform/web/WebRequest.h"

class ConditionalCopy {
 public:
  struct Record {
    std::string sha256;  // of the copy's bytes, lower-case hex
    std::string etag;
    std::string lastModified;

    bool operator==(const Record&) const = default;
  };

  // Reads the copy at `copyPath` and its validators when both are there and belong together.
  // std::runtime_error when one exists but cannot be read.
  explicit ConditionalCopy(std::string copyPath);

  const std::string& Path() const { return copyPath_; }
  // Whether a usable copy with validators was found.
  bool HasValidators() const { return record_.has_value(); }
  // The request options for a conditional request for the copy's file: `options` with the kept
  // validators added (unchanged when there are none).
  WebRequest::Options Conditional(WebRequest::Options options) const;
  // The body a finished, successful request stands for: the kept copy on a 304, else its text.
  // A 304 with no copy to stand for fails.
  Result<std::string> BodyOf(const WebRequest& request) const;
  // Remembers what a successful request was answered with, `bytes` being the body it stands for:
  // writes the copy (when `writeCopy`; otherwise the caller has put the bytes at the copy's path)
  // and the validators, each only when it changed; a response without validators, or with ones
  // not settled yet (WebRequest::ValidatorsSettled), leaves the files as they are.
  // std::runtime_error when a write fails.
  void Keep(const WebRequest& request, const std::string& bytes, bool writeCopy);

  // The validators file's text: "sha256 <hex>\netag <value>\nlast-modified <value>\n" (empty
  // values allowed). Parse takes only that form, with values a request may send back.
  static std::string Format(const Record& record);
  static std::optional<Record> Parse(std::string_view text);

 private:
  std::string copyPath_;
  std::optional<std::string> copy_;  // the copy's bytes, when there is a usable copy
  std::optional<Record> record_;
};
