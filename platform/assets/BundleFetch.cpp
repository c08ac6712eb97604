#include "platform/assets/BundleFetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/assets/ContentFiles.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/assets/BundleTransfers.h"
#include "platform/web/CurlOptionCheck.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebService.h"

namespace {

bool SameLettersPrefix(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = line[i] >= 'A' && line[i] <= 'Z' ? static_cast<char>(line[i] - 'A' + 'a') : line[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// "bytes START-END/TOTAL" (TOTAL may be '*'); false when the value has another form.
bool ParseContentRange(std::string_view value, std::int64_t& start, std::int64_t& total) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (!SameLettersPrefix(value, "bytes ")) return false;
  value.remove_prefix(6);
  const std::size_t dash = value.find('-');
  const std::size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return false;
  try {
    start = std::stoll(std::string(value.substr(0, dash)));
    const std::string_view rest = value.substr(slash + 1);
    total = rest == "*" ? -1 : std::stoll(std::string(rest));
  } catch (const std::logic_error&) {  // stoll: not a number, or out of range
    return false;
  }
  return true;
}

// A header value that can be sent back as If-Range; empty otherwise.
std::string SendableValue(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return WebRequest::IsSendableValidator(value) ? std::string(value) : std::string();
}

}  // namespace

void BundleFetch::EasyCleanup::operator()(void* easy) const { transfers->Dispose(easy); }

void BundleFetch::HeaderListCleanup::operator()(void* list) const { curl_slist_free_all(static_cast<curl_slist*>(list)); }

std::string BundleFetch::ResponseValidator() const {
  // A file changed in the second it was served may share its validators with the next version.
  if (!WebRequest::ValidatorsSettled(lastModified_, date_)) return {};
  // A weak ETag may not be used with If-Range: the date is the fallback then.
  if (!etag_.empty() && etag_.rfind("W/", 0) != 0) return etag_;
  return lastModified_;
}

bool BundleFetch::KeepRange() noexcept {
  try {
    const std::string value = ResponseValidator();
    const std::string path = RangePath();
    if (value.empty()) {
      DropRange();
      return true;
    }
    // Not flushed: a validator lost with a power cut only means a resume without If-Range, and a
    // torn one never matches, so the server sends the whole file.
    const UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) return false;
    rangeOnDisk_ = true;
    const std::string line = value + "\n";
    return ::write(file.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
  } catch (const std::exception&) {
    return false;  // out of memory: the resume goes without If-Range
  }
}

void BundleFetch::DropRange() noexcept {
  if (!rangeOnDisk_) return;
  try {
    ::unlink(RangePath().c_str());
  } catch (const std::exception&) {
    return;  // out of memory making the path: the sweep of unused files removes it later
  }
  rangeOnDisk_ = false;
}

BundleFetch::BundleFetch(BundleTransfers& transfers, BundleFinisher& finisher, BundlePatchApplier& applier,
                         const BundleCache& cache, BundleFetchCounts& counts, BundleRequestOptions bundle, std::string address,
                         std::optional<ChosenPatch> patch, bool mayHaveKept)
    : transfers_(transfers),
      finisher_(finisher),
      applier_(applier),
      cache_(cache),
      counts_(counts),
      bundle_(std::move(bundle)),
      address_(std::move(address)),
      patch_(std::move(patch)),
      mayHaveKept_(mayHaveKept) {}

std::string BundleFetch::FilePartialPath() const {
  return patch_ ? cache_.PatchPartialPath(patch_->patch) : cache_.PartialPath(bundle_);
}

BundleFetch::~BundleFetch() {
  StopTransfer();
  if (phase_ == Phase::Running) --counts_.running;
}

void BundleFetch::SetPhase(Phase next) {
  if (phase_ == next) return;
  if (phase_ == Phase::Running) --counts_.running;
  if (next == Phase::Running) ++counts_.running;
  if (!IsFinished() && (next == Phase::Succeeded || next == Phase::Failed)) ++counts_.finished;
  phase_ = next;
}

std::int64_t BundleFetch::DownloadedBytes() const {
  return phase_ == Phase::Succeeded ? WireSize() : onDisk_.load();
}

void BundleFetch::StopTransfer() {
  if (easy_) {
    transfers_.Remove(easy_.get());
    easy_.reset();
  }
  if (partial_) {
    // What arrived before the stop stays for a resume, with the validator of the object it is
    // the start of (a large file's was kept when its body began).
    if (fullResponse_ && keepable_ && !discardPartial_ && onDisk_ > 0 && FileSize() < RANGE_KEPT_AT_START) KeepRange();
    HandOver();
    finisher_.Abandon(*partial_);
    partial_.reset();
  }
}

void BundleFetch::Fail(const std::string& reason) {
  StopTransfer();
  if (discardPartial_ || (bodyStarted_ && !keepable_)) {
    ::unlink(FilePartialPath().c_str());
    DropRange();
  }
  SetPhase(Phase::Failed);
  error_ = "bundle '" + bundle_.BundleName + "' from '" + FileAddress() + "': " + reason;
}

void BundleFetch::Reject(const std::string& reason) {
  if (patch_) {
    FallBack(reason);
  } else {
    Fail(reason);
  }
}

void BundleFetch::FallBack(const std::string& reason) {
  StopTransfer();
  // The patch is not tried again: its bytes are of no more use.
  ::unlink(FilePartialPath().c_str());
  DropRange();
  Log::Warning("bundle '" + bundle_.BundleName + "': the patch from '" + patch_->address + "' cannot be used (" + reason +
               "); the whole bundle is fetched instead");
  applier_.MarkFailed(patch_->patch.Hash);
  patch_.reset();
  mayHaveKept_ = true;  // the whole bundle's partial file was not looked for
  onDisk_ = 0;
  unsent_.clear();
  handedOver_ = 0;
  resumedFrom_ = 0;
  bodyStarted_ = false;
  discardPartial_ = false;
  keepable_ = false;
  contentRange_.clear();
  etag_.clear();
  lastModified_.clear();
  date_.clear();
  fullResponse_ = false;
  bodyError_.clear();
  openError_.clear();
  errorBuffer_[0] = '\0';
  SetPhase(Phase::Running);
  try {
    Begin();
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

void BundleFetch::Start() {
  if (phase_ != Phase::Queued) return;
  SetPhase(Phase::Running);
  // A fetch never stays Running without a transfer: whatever stops the start fails it.
  try {
    Begin();
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

void BundleFetch::Begin() {
  if (cache_.IsCached(bundle_)) {
    SetPhase(Phase::Succeeded);
    return;
  }
  if (patch_ && !cache_.IsCached(BundleRequestOptions{bundle_.BundleName, patch_->patch.FromHash, patch_->patch.FromSize})) {
    FallBack("the bundle it starts from is no longer in the cache");
    return;
  }
  WebService::TransferLimits limits;
  try {
    limits = WebService::TransferLimits::Current();
    cache_.EnsureFolders();
  } catch (const std::runtime_error& e) {
    Fail(e.what());
    return;
  }

  const std::string partialPath = FilePartialPath();
  struct stat info {};
  const bool nothingKept = !mayHaveKept_ || ::stat(partialPath.c_str(), &info) != 0 || info.st_size == 0;
  // A retry of this same fetch looks again: its first try may have kept bytes.
  mayHaveKept_ = true;
  if (nothingKept && FileSize() > 0) {
    // Nothing to resume: the finisher's worker that writes the first bytes makes the file, so that
    // neither the frame nor the transfer thread spends a file creation on it.
    partial_ = finisher_.OpenLater(partialPath, cache_);
    onDisk_ = 0;
    handedOver_ = 0;
  } else {
    Result<UniqueFd> file = cache_.OpenPartialFile(partialPath, false);
    if (!file) {
      Fail(file.error());
      return;
    }
    partial_ = finisher_.Open(std::move(file).value());
    if (::fstat(partial_->Fd(), &info) != 0) {
      Fail("cannot read '" + partialPath + "': " + std::strerror(errno));
      return;
    }
    onDisk_ = static_cast<std::int64_t>(info.st_size);
    handedOver_ = onDisk_;
    if (onDisk_ > FileSize() && !RestartFromZero()) {
      Fail(bodyError_);
      return;
    }
    // The kept bytes are checked with the rest: the finisher digests the whole file, starting now.
    finisher_.Written(partial_, onDisk_);
    if (onDisk_ == FileSize()) {
      Complete();
      return;
    }
  }

  easy_.reset(curl_easy_init());
  CURL* easy = easy_.get();
  if (easy == nullptr) {
    Fail("cannot create a web transfer");
    return;
  }
  resumedFrom_ = onDisk_;
  fullResponse_ = false;
  const std::string range = std::to_string(resumedFrom_) + "-";
  ifRange_.clear();
  if (resumedFrom_ > 0) {
    // Read only to resume: a fresh start looks for no file.
    try {
      std::optional<std::string> kept = ContentFiles::ReadIfExists(RangePath());
      rangeOnDisk_ = kept.has_value();
      if (kept && !kept->empty() && kept->back() == '\n') kept->pop_back();
      if (kept && WebRequest::IsSendableValidator(*kept)) ifRange_ = std::move(*kept);
    } catch (const std::runtime_error& e) {
      Log::Warning("bundle '" + bundle_.BundleName + "': resumed without If-Range: " + e.what());
    }
  }
  headers_.reset();
  if (!ifRange_.empty()) {
    curl_slist* list = curl_slist_append(nullptr, ("If-Range: " + ifRange_).c_str());
    if (list == nullptr) {
      Fail("cannot make the request's headers");
      return;
    }
    headers_.reset(list);
  }
  // Larger reads per call: fewer wake-ups per bundle on a fast link; no larger than the file (a
  // buffer is made and freed per transfer, and a large one costs more than a small file's reads).
  constexpr std::int64_t RECEIVE_BUFFER = 256 * 1024;
  constexpr std::int64_t SMALLEST_BUFFER = 16 * 1024;  // curl's own default
  const long receiveBuffer = static_cast<long>(std::clamp(FileSize() - onDisk_, SMALLEST_BUFFER, RECEIVE_BUFFER));
  const Result<void> rules = WebService::ApplyTransferRules(easy, FileAddress(), limits);
  CurlOptionCheck check;
  // An error status ends the transfer before its body could reach the partial file.
  check(curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L));
  check(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_.data()));
  check(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &BundleFetch::OnBody));
  check(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this));
  check(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &BundleFetch::OnHeader));
  check(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this));
  check(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, receiveBuffer));
  if (resumedFrom_ > 0) check(curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str()));
  if (headers_) check(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_.get())));
  if (!rules || !check.Ok()) {
    Fail(rules ? check.Text() : rules.error());
    return;
  }
  // The completion may outlive this fetch inside the pump's list: it holds it weakly.
  std::weak_ptr<BundleFetch> weak = weak_from_this();
  try {
    // The end runs before the completion can be delivered, so this fetch is there for it (its
    // destruction removes the transfer first, which waits for it).
    transfers_.Add(
        easy,
        [weak](CURLcode result) {
          if (auto self = weak.lock()) self->OnDone(result);
        },
        [this](CURLcode result) { OnEnded(result); });
  } catch (const std::runtime_error& e) {
    Fail(e.what());
  }
}

bool BundleFetch::RestartFromZero() {
  finisher_.Emptied(*partial_);
  if (::ftruncate(partial_->Fd(), 0) != 0) {
    bodyError_ = std::string("cannot empty the partial file: ") + std::strerror(errno);
    return false;
  }
  onDisk_ = 0;
  handedOver_ = 0;
  return true;
}

void BundleFetch::HandOver() {
  // Bytes the stream cannot take any more (its file could not be written or made) are dropped.
  if (unsent_.empty() || partial_->Failed()) return;
  const std::int64_t at = handedOver_;
  handedOver_ += static_cast<std::int64_t>(unsent_.size());
  std::string bytes;
  bytes.swap(unsent_);
  finisher_.Append(partial_, std::move(bytes), at);
}

void BundleFetch::OnEnded(CURLcode result) noexcept {
  try {
    HandOver();
    if (result == CURLE_OK && bodyError_.empty() && onDisk_ == FileSize()) finisher_.FinishAhead(partial_, FinishTarget());
  } catch (const std::exception& e) {
    // Out of memory: the frame thread's completion fails the fetch with this.
    bodyError_ = e.what();
  }
}

std::size_t BundleFetch::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& self = *static_cast<BundleFetch*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  try {
    // Each response of a redirect chain starts with a status line; only the last one's range counts.
    if (line.rfind("HTTP/", 0) == 0) {
      self.contentRange_.clear();
      self.etag_.clear();
      self.lastModified_.clear();
      self.date_.clear();
    } else if (SameLettersPrefix(line, "content-range:")) {
      self.contentRange_ = std::string(line.substr(14));
    } else if (SameLettersPrefix(line, "etag:")) {
      self.etag_ = SendableValue(line.substr(5));
    } else if (SameLettersPrefix(line, "last-modified:")) {
      self.lastModified_ = SendableValue(line.substr(14));
    } else if (SameLettersPrefix(line, "date:")) {
      self.date_ = SendableValue(line.substr(5));
    }
  } catch (const std::exception& e) {
    self.bodyError_ = e.what();
    return 0;
  }
  return n;
}

std::size_t BundleFetch::OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& self = *static_cast<BundleFetch*>(user);
  const std::size_t n = size * count;
  // Nothing may be thrown through the transfer library; a short return ends the transfer.
  try {
    return self.TakeBody(data, n) ? n : 0;
  } catch (const std::exception& e) {
    self.bodyError_ = e.what();
    return 0;
  }
}

bool BundleFetch::BeginBody() {
  bodyStarted_ = true;
  long code = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
  // Whatever goes wrong below, bytes of a response that cannot continue the partial file must not
  // stay in it: the next try would resume after them and fail again.
  if (code == 206) {
    std::int64_t start = -1;
    std::int64_t total = -1;
    if (resumedFrom_ == 0 || !ParseContentRange(contentRange_, start, total) || start != resumedFrom_) {
      discardPartial_ = true;
      bodyError_ = "the server sent a range that was not asked for (" +
                   (contentRange_.empty() ? std::string("none") : contentRange_) + ")";
      return false;
    }
    // A server that does not honour If-Range still names its object: another one than the partial
    // file's cannot continue it.
    if (!ifRange_.empty() && ifRange_.front() == '"' && !etag_.empty() && etag_ != ifRange_) {
      discardPartial_ = true;
      bodyError_ = "the server's file changed since the partial download began (ETag " + etag_ + ", kept " + ifRange_ + ")";
      return false;
    }
    if (total != FileSize()) {
      // The server's file is another one than the catalog's (or does not say): the kept bytes are
      // worthless too.
      discardPartial_ = true;
      bodyError_ = total < 0 ? std::string("the server's range does not give the file's length")
                             : "the server's file has " + std::to_string(total) + " bytes, the catalog says " +
                                   std::to_string(FileSize());
      return false;
    }
    keepable_ = true;
    return true;
  }
  if (code == 200) {
    curl_off_t length = -1;
    curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0 && length != FileSize()) {
      // An error page from a proxy, or another file: refused before a byte of it is kept.
      discardPartial_ = true;
      bodyError_ = "the server's response has " + std::to_string(length) + " bytes, the catalog says " +
                   std::to_string(FileSize());
      return false;
    }
    // Only a response of the bundle's length can be the start of the bundle if it breaks off.
    keepable_ = length == FileSize();
    // A server that ignores the range, or whose object changed (If-Range), sends the whole file:
    // start the partial file again.
    if (onDisk_ > 0 && !RestartFromZero()) return false;
    fullResponse_ = true;
    if (keepable_ && FileSize() >= RANGE_KEPT_AT_START) {
      KeepRange();
    } else if (rangeOnDisk_) {
      DropRange();  // it describes the bytes just dropped
    }
    return true;
  }
  discardPartial_ = true;
  bodyError_ = "unexpected HTTP status " + std::to_string(code);
  return false;
}

bool BundleFetch::TakeBody(const char* data, std::size_t size) {
  if (!bodyStarted_ && !BeginBody()) return false;
  if (onDisk_ + static_cast<std::int64_t>(size) > FileSize()) {
    discardPartial_ = true;
    bodyError_ = "the server sent more than the catalog's " + std::to_string(FileSize()) + " bytes";
    return false;
  }
  if (partial_->Failed()) {
    bool notMade = false;
    bodyError_ = finisher_.FailureOf(*partial_, &notMade);
    if (notMade) openError_ = bodyError_;
    return false;
  }
  // Handed over in steps the workers write and digest well; the transfer thread only receives.
  if (unsent_.capacity() < static_cast<std::size_t>(BundleFinisher::STEP_BYTES)) {
    unsent_.reserve(static_cast<std::size_t>(BundleFinisher::STEP_BYTES) + size);
  }
  unsent_.append(data, size);
  onDisk_ += static_cast<std::int64_t>(size);
  if (unsent_.size() >= static_cast<std::size_t>(BundleFinisher::STEP_BYTES)) HandOver();
  return true;
}

void BundleFetch::OnDone(CURLcode result) {
  if (phase_ != Phase::Running) return;
  try {
    Finish(result);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

void BundleFetch::Finish(CURLcode rc) {
  long code = 0;
  if (easy_) curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
  // The pump has already detached the handle.
  easy_.reset();
  if (rc != CURLE_OK || !bodyError_.empty()) {
    if (!openError_.empty()) {
      // The cache's own folder, not the server's answer: no fall-back from a patch.
      Fail(openError_);
    } else if (!bodyError_.empty()) {
      Reject(bodyError_);
    } else if (rc == CURLE_HTTP_RETURNED_ERROR) {
      // 416: the kept bytes do not fit the server's file; the next try starts from the beginning.
      if (code == 416) discardPartial_ = true;
      Reject("HTTP " + std::to_string(code));
    } else {
      // The connection, not the server's file: a patch's bytes are kept for the retry like a bundle's.
      Fail(errorBuffer_[0] != '\0' ? std::string(errorBuffer_.data()) : std::string(curl_easy_strerror(rc)));
    }
    return;
  }
  if (onDisk_ != FileSize()) {
    Reject("truncated: " + std::to_string(onDisk_) + " of " + std::to_string(FileSize()) + " bytes arrived");
    return;
  }
  Complete();
}

BundleFinisher::Target BundleFetch::FinishTarget() const {
  BundleFinisher::Target target;
  if (patch_) {
    // A checked patch stays where it was written, until it is applied.
    target.partialPath = FilePartialPath();
    target.bundlePath = target.partialPath;
    target.bundleFolder = cache_.PartialFolder();
    target.sha256 = patch_->patch.Hash;
    target.size = patch_->patch.Size;
  } else {
    target.partialPath = cache_.PartialPath(bundle_);
    target.bundlePath = cache_.BundlePath(bundle_);
    target.bundleFolder = cache_.Root() + "/bundles";
    target.sha256 = bundle_.Hash;
    target.size = bundle_.BundleSize;
    target.cache = &cache_;
    target.bundle = bundle_;
  }
  return target;
}

void BundleFetch::Complete() {
  HandOver();
  BundleFinisher::Target target = FinishTarget();
  // The completion owns this fetch until the finish is delivered: a release meanwhile lets the
  // finish run to its end, and an operation asking for the bundle meanwhile is handed this fetch.
  auto done = [self = shared_from_this()](BundleFinisher::Outcome&& outcome) { self->OnFinished(std::move(outcome)); };
  finisher_.Submit(std::move(partial_), std::move(target), std::move(done));
  SetPhase(Phase::Finishing);
}

void BundleFetch::OnFinished(BundleFinisher::Outcome&& outcome) {
  if (phase_ != Phase::Finishing) return;
  if (!outcome.succeeded) {
    // The finisher drops a partial file that can never become the file; its validator goes too.
    if (!std::filesystem::exists(FilePartialPath())) DropRange();
    Reject(outcome.error);
    return;
  }
  DropRange();
  if (!patch_) {
    SetPhase(Phase::Succeeded);
    return;
  }
  BundlePatchApplier::Job job;
  job.patchPath = FilePartialPath();
  job.basePath = cache_.BundlePath(BundleRequestOptions{bundle_.BundleName, patch_->patch.FromHash, patch_->patch.FromSize});
  job.baseSize = patch_->patch.FromSize;
  job.partialPath = cache_.PartialPath(bundle_);
  job.bundlePath = cache_.BundlePath(bundle_);
  job.bundle = bundle_;
  job.cache = &cache_;
  try {
    applier_.Submit(std::move(job), [self = shared_from_this()](BundlePatchApplier::Outcome&& applied) {
      self->OnApplied(std::move(applied));
    });
  } catch (const std::system_error& e) {
    FallBack(e.what());
  }
}

void BundleFetch::OnApplied(BundlePatchApplier::Outcome&& outcome) {
  if (phase_ != Phase::Finishing) return;
  if (outcome.succeeded) {
    SetPhase(Phase::Succeeded);
    Log::Info("bundle '" + bundle_.BundleName + "': patched from the cached version " + patch_->patch.FromHash.substr(0, 12) +
              " (" + std::to_string(patch_->patch.Size) + " bytes fetched instead of " + std::to_string(bundle_.BundleSize) + ")");
  } else {
    FallBack(outcome.error);
  }
}
