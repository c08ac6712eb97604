#pragma once
// The download of one bundle into the cache: handed to the finisher as it arrives (whose workers
// write it to the partial file and digest it), resumed with an HTTP range request when a partial
// file is there, checked against the catalog's size, then handed to the finisher, which checks its
// SHA-256 and only then renames it into the cache (the cache's record makes it durable later). Shared by every operation that
// needs the bundle; the last owner letting go stops a running transfer and keeps the partial file.
// While it is finishing, the finisher owns it too, so that no second download of the bundle can
// start on the same partial file meanwhile.
//
// A resume sends If-Range with the validator of the response the partial file came from (its
// strong ETag, else its Last-Modified, kept in "<partial>.range"), so that a server whose object
// changed under the name sends the whole new file and the partial file starts again from zero
// instead of joining two objects. A partial file without a kept validator resumes without one.
//
// With a patch, the patch file is fetched instead (its own partial file, the same resume rules),
// checked by the finisher against its SHA-256, then applied by the patch applier to the cached
// base. Whatever goes wrong with the patch itself (the server has none, it is damaged, the base
// is gone, the result is not the bundle) ends in one log line and the whole bundle being fetched;
// only a broken connection fails the fetch, keeping the patch's bytes for the retry.
//
// Frame thread, except the body and header callbacks and the end of the transfer: they run on the
// transfer thread while the transfer runs, and only they touch the response fields then (the
// frame thread reads the byte count only); once the completion is delivered or the transfer
// removed, all is the frame thread's again. The transfers and the finisher must outlive this object (the asset service
// makes sure of that).
#include <curl/curl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/assets/BundleCache.h"
#include "platform/assets/BundleFinisher.h"
#include "platform/assets/BundlePatchApplier.h"
#include "platform/assets/ResourceLocation.h"

class BundleTransfers;

// A patch chosen for a fetch: the catalog's entry and the address the rewrite hook gave it.
struct ChosenPatch {
  BundlePatch patch;
  std::string address;
};

// Kept by the downloader for all its fetches, frame thread only: how many are Running, and how
// many times one finished, so that whoever watches many fetches looks again only once enough did.
struct BundleFetchCounts {
  std::size_t running = 0;
  std::uint64_t finished = 0;  // times a fetch became Succeeded or Failed
};

class BundleFetch : public std::enable_shared_from_this<BundleFetch> {
 public:
  // Finishing: every byte is in, the finisher writes what is left, checks and stores it.
  enum class Phase { Queued, Running, Finishing, Succeeded, Failed };

  // `mayHaveKept` false: whoever asked for it saw no partial file just now, so the start does not
  // look again (a look into the folder where the workers make files waits for them).
  // `counts` must outlive the fetch.
  BundleFetch(BundleTransfers& transfers, BundleFinisher& finisher, BundlePatchApplier& applier, const BundleCache& cache,
              BundleFetchCounts& counts, BundleRequestOptions bundle, std::string address, std::optional<ChosenPatch> patch = std::nullopt,
              bool mayHaveKept = true);
  ~BundleFetch();
  BundleFetch(const BundleFetch&) = delete;
  BundleFetch& operator=(const BundleFetch&) = delete;

  // Queued → Running, or straight to Succeeded (already cached), Finishing (complete on the disk)
  // or Failed. Must be owned by a shared_ptr.
  void Start();

  Phase GetPhase() const { return phase_; }
  bool IsFinished() const { return phase_ == Phase::Succeeded || phase_ == Phase::Failed; }
  // Once failed: what went wrong, naming the bundle and the address.
  const std::string& Error() const { return error_; }
  // Bytes of the file being fetched that are in: resumed ones included; WireSize once succeeded.
  std::int64_t DownloadedBytes() const;
  // What the fetch brings over the network: the patch's size while a patch is used, else the bundle's.
  std::int64_t WireSize() const { return patch_ ? patch_->patch.Size : bundle_.BundleSize; }
  bool UsesPatch() const { return patch_.has_value(); }
  const BundleRequestOptions& Bundle() const { return bundle_; }
  const std::string& Address() const { return address_; }

 private:
  // Hands the handle to the transfers to be freed there.
  struct EasyCleanup {
    BundleTransfers* transfers;
    void operator()(void* easy) const;
  };
  struct HeaderListCleanup {
    void operator()(void* list) const;
  };

  // Files at least this large keep their validator as soon as their body starts, so that even a
  // killed process resumes them with If-Range; smaller ones keep it only when their transfer
  // stops short (one small file write a bundle would cost the download phase more than it saves).
  static constexpr std::int64_t RANGE_KEPT_AT_START = 1024 * 1024;

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
  // Returns false with bodyError_ set when the bytes cannot be taken.
  bool TakeBody(const char* data, std::size_t size);
  bool BeginBody();
  // Empties the partial file; false with bodyError_ set when it cannot. Safe inside callbacks.
  bool RestartFromZero();
  void Begin();
  // On the transfer thread as the transfer ends: hands over the last bytes and, when every byte is
  // in, starts the finish at once instead of at the next frame.
  void OnEnded(CURLcode result) noexcept;
  // Hands the received bytes not yet handed over to the finisher.
  void HandOver();
  void OnDone(CURLcode result);
  void Finish(CURLcode result);
  // Hands the complete partial file to the finisher.
  void Complete();
  // Where the complete file goes: the patch stays where it is until it is applied.
  BundleFinisher::Target FinishTarget() const;
  void OnFinished(BundleFinisher::Outcome&& outcome);
  void OnApplied(BundlePatchApplier::Outcome&& outcome);
  void SetPhase(Phase next);
  void Fail(const std::string& reason);
  // The server's answer cannot be used: with a patch, the whole bundle is fetched instead.
  void Reject(const std::string& reason);
  void FallBack(const std::string& reason);
  // The file the transfer fills: the patch's or the bundle's.
  std::int64_t FileSize() const { return WireSize(); }
  std::string FilePartialPath() const;
  std::string RangePath() const { return FilePartialPath() + ".range"; }
  // The If-Range value of the response whose body is arriving: its strong ETag, else its
  // Last-Modified; empty when it has neither.
  std::string ResponseValidator() const;
  // Writes the response's validator beside the partial file, or removes an old one when it has
  // none. Returns false only for a write that failed (the resume then goes without If-Range).
  bool KeepRange() noexcept;
  void DropRange() noexcept;
  const std::string& FileAddress() const { return patch_ ? patch_->address : address_; }
  void StopTransfer();

  BundleTransfers& transfers_;
  BundleFinisher& finisher_;
  BundlePatchApplier& applier_;
  const BundleCache& cache_;
  BundleFetchCounts& counts_;
  BundleRequestOptions bundle_;
  std::string address_;
  std::optional<ChosenPatch> patch_;  // until it fails
  bool mayHaveKept_ = true;           // a partial file may be there to resume
  Phase phase_ = Phase::Queued;
  std::string error_;

  std::shared_ptr<BundleFinisher::Stream> partial_;  // the open partial file, while it is written
  // Bytes of it that are in: on the disk or handed over. Written by the transfer thread while the
  // transfer runs, read by the frame thread.
  std::atomic<std::int64_t> onDisk_{0};
  std::string unsent_;           // received, not yet handed over; they belong at handedOver_
  std::int64_t handedOver_ = 0;  // bytes on the disk or handed over
  std::int64_t resumedFrom_ = 0;  // the range start asked for; 0 for a full request
  bool bodyStarted_ = false;
  bool discardPartial_ = false;   // its bytes cannot belong to this bundle
  bool keepable_ = false;         // the response can be a prefix of the bundle: kept for a resume
  std::string contentRange_;      // of the last response
  std::string etag_;              // validators of the last response
  std::string lastModified_;
  std::string date_;
  std::string ifRange_;           // sent with the resume; empty when none is
  bool rangeOnDisk_ = false;      // a "<partial>.range" may be there
  bool fullResponse_ = false;     // the body arriving is the whole file (200)
  std::string bodyError_;
  std::string openError_;         // the partial file could not be made: the cache's folder, not the server
  // Read by the transfer in place: declared before `easy_`, so that it goes after it.
  std::unique_ptr<void, HeaderListCleanup> headers_;
  std::unique_ptr<void, EasyCleanup> easy_{nullptr, EasyCleanup{&transfers_}};
  std::array<char, 256> errorBuffer_{};  // CURL_ERROR_SIZE
};
