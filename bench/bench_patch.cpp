// Patches against whole bundles, on realistic changes: a bundle of 50 assets of 100 KiB with 1, 5
// or 25 of them changed, and a 1.5 MB single-asset bundle changed in one 64 KiB region. Assets are
// random bytes, as the pictures and sounds of a game are (already compressed).
//
//   BM_WholeDownload/<case>   the new bundle fetched from nginx on loopback with one curl handle,
//                             written to a file and SHA-256 hashed (what the cache needs): the
//                             baseline
//   BM_PatchApply/<case>      the shell's patch step: the cached old bundle read, the patch
//                             streamed into the bundle's partial file, hashed, checked, renamed
//   BM_PatchDownload/<case>   the patch fetched the same way as the whole bundle, then applied
// Each case reports the bytes on the wire (counters "wire" and "whole") and, at the end, the
// ratios against the aims: patch bytes at most the changed entries' compressed size plus 5 % of
// the bundle, and applying never slower than fetching the whole bundle.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/CurlFileSink.h"
#include "bench/RatioReporter.h"
#include "platform/assets/BundlePatchApplier.h"
#include "platform/assets/BundlePatchCodec.h"
#include "platform/assets/Sha256.h"
#include "platform/assets/ZipBundleWriter.h"
#include "platform/core/FileIo.h"
#include "platform/core/UniqueFd.h"
#include "tests/support/NginxServer.h"

namespace fs = std::filesystem;

namespace {

std::string Noise(std::size_t size, std::uint32_t seed) {
  std::string out(size, '\0');
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(&out[i], &x, 8);
  }
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Case {
  std::string name;
  std::string before;
  std::string after;
  std::string patch;
  std::int64_t changedCompressed = 0;  // the changed entries' bytes inside the new zip
};

// Bytes the named entries take in the zip file (compressed data, without headers).
std::int64_t CompressedSizeOf(const fs::path& zipPath, const std::vector<std::string>& names) {
  int error = 0;
  zip_t* archive = zip_open(zipPath.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) throw std::runtime_error("cannot open the zip");
  std::int64_t total = 0;
  for (const std::string& name : names) {
    zip_stat_t st;
    if (zip_stat(archive, name.c_str(), 0, &st) != 0) throw std::runtime_error("no entry " + name);
    total += static_cast<std::int64_t>(st.comp_size);
  }
  zip_discard(archive);
  return total;
}

class Corpus {
 public:
  Corpus() : root_(fs::temp_directory_path() / ("bench-patch-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "site");
    for (const int changed : {1, 5, 25}) {
      std::vector<ZipBundleWriter::Entry> entries;
      for (int i = 0; i < 50; ++i) entries.emplace_back("asset" + std::to_string(i) + ".png", Noise(100 * 1024, static_cast<std::uint32_t>(i)));
      std::vector<std::string> names;
      std::vector<ZipBundleWriter::Entry> next = entries;
      for (int i = 0; i < changed; ++i) {
        const std::size_t at = static_cast<std::size_t>(i * 50 / changed);
        next[at].second = Noise(100 * 1024, static_cast<std::uint32_t>(1000 + i));
        names.push_back(next[at].first);
      }
      Add("50x100KiB, " + std::to_string(changed) + " changed", entries, next, names);
    }
    std::string clip = Noise(1536 * 1000, 77);
    std::vector<ZipBundleWriter::Entry> one{{"music.ogg", clip}};
    clip.replace(700 * 1000, 64 * 1024, Noise(64 * 1024, 78));
    Add("1.5 MB single asset, 64 KiB region", one, {{"music.ogg", clip}}, {});
    // The region's share of the entry, as a changed entry would count.
    cases_.back().changedCompressed = 64 * 1024;
    nginx_ = std::make_unique<test_support::NginxServer>(root_ / "site", root_ / "nginx");
  }
  ~Corpus() {
    nginx_.reset();
    fs::remove_all(root_);
  }
  const std::vector<Case>& Cases() const { return cases_; }
  std::string UrlOf(std::size_t i, const char* what) const { return nginx_->Url("/" + std::to_string(i) + "/" + what); }
  fs::path Root() const { return root_; }

 private:
  void Add(const std::string& name, const std::vector<ZipBundleWriter::Entry>& before,
           const std::vector<ZipBundleWriter::Entry>& after, const std::vector<std::string>& changed) {
    const fs::path dir = root_ / "site" / std::to_string(cases_.size());
    fs::create_directories(dir);
    ZipBundleWriter::Write((dir / "before.zip").string(), before);
    ZipBundleWriter::Write((dir / "after.zip").string(), after);
    Case c;
    c.name = name;
    c.before = ReadFile(dir / "before.zip");
    c.after = ReadFile(dir / "after.zip");
    c.patch = BundlePatchCodec::Make(c.before, c.after);
    WriteFile(dir / "patch.zst", c.patch);
    if (!changed.empty()) c.changedCompressed = CompressedSizeOf(dir / "after.zip", changed);
    cases_.push_back(std::move(c));
  }

  fs::path root_;
  std::vector<Case> cases_;
  std::unique_ptr<test_support::NginxServer> nginx_;
};

Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

using bench::CurlFileSink;
using bench::WriteAndHash;

// One file fetched with a curl handle that is kept (connection reused), written and hashed.
bool Fetch(CURL* curl, const std::string& url, const fs::path& to) {
  UniqueFd file(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  CurlFileSink sink;
  sink.fd = file.get();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteAndHash);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  const bool ok = curl_easy_perform(curl) == CURLE_OK && !sink.failed;
  benchmark::DoNotOptimize(sink.sha.FinishHex());
  return ok;
}

BundlePatchApplier::Job JobFor(const Case& c, const fs::path& dir) {
  BundlePatchApplier::Job job;
  job.patchPath = (dir / "patch.part").string();
  job.basePath = (dir / "base").string();
  job.baseSize = static_cast<std::int64_t>(c.before.size());
  job.partialPath = (dir / "bundle.part").string();
  job.bundlePath = (dir / "bundle").string();
  job.bundle.BundleName = "b";
  job.bundle.Hash = Sha256::Hex(c.after);
  job.bundle.BundleSize = static_cast<std::int64_t>(c.after.size());
  return job;
}

void Report(benchmark::State& state, const Case& c, std::int64_t wire) {
  state.counters["wire"] = static_cast<double>(wire);
  state.counters["whole"] = static_cast<double>(c.after.size());
  state.SetLabel(c.name);
}

void BM_WholeDownload(benchmark::State& state) {
  const auto i = static_cast<std::size_t>(state.range(0));
  const Case& c = TheCorpus().Cases()[i];
  const fs::path dir = TheCorpus().Root() / ("whole-" + std::to_string(i));
  fs::create_directories(dir);
  CURL* curl = curl_easy_init();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!Fetch(curl, TheCorpus().UrlOf(i, "after.zip"), dir / "bundle")) state.SkipWithError("curl failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  curl_easy_cleanup(curl);
  Report(state, c, static_cast<std::int64_t>(c.after.size()));
}

void PatchStep(benchmark::State& state, bool download) {
  const auto i = static_cast<std::size_t>(state.range(0));
  const Case& c = TheCorpus().Cases()[i];
  const fs::path dir = TheCorpus().Root() / ((download ? "fetch-" : "apply-") + std::to_string(i));
  fs::create_directories(dir);
  WriteFile(dir / "base", c.before);
  const BundlePatchApplier::Job job = JobFor(c, dir);
  CURL* curl = curl_easy_init();
  for (auto _ : state) {
    // The patch is on the disk where the fetch leaves it (applying removes it).
    if (!download) WriteFile(job.patchPath, c.patch);
    const auto start = std::chrono::steady_clock::now();
    if (download && !Fetch(curl, TheCorpus().UrlOf(i, "patch.zst"), job.patchPath)) state.SkipWithError("curl failed");
    const BundlePatchApplier::Outcome outcome = BundlePatchApplier::Apply(job);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!outcome.succeeded) state.SkipWithError(outcome.error.c_str());
  }
  curl_easy_cleanup(curl);
  Report(state, c, static_cast<std::int64_t>(c.patch.size()));
}

void BM_PatchApply(benchmark::State& state) { PatchStep(state, false); }
void BM_PatchDownload(benchmark::State& state) { PatchStep(state, true); }

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void Configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", Min);
  b->DenseRange(0, 3);
}

BENCHMARK(BM_WholeDownload)->Apply(Configure);
BENCHMARK(BM_PatchApply)->Apply(Configure);
BENCHMARK(BM_PatchDownload)->Apply(Configure);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)TheCorpus();  // made before the timings
  const std::unique_ptr<RatioReporter> ran = RatioReporter::RunAll(argc, argv);
  if (!ran) return 1;
  std::printf("\nbytes on the wire (patch / whole bundle; patch / aim = changed entries compressed + 5 %% of the bundle)\n");
  for (const Case& c : TheCorpus().Cases()) {
    const double aim = static_cast<double>(c.changedCompressed) + 0.05 * static_cast<double>(c.after.size());
    std::printf("%-40s patch %9zu  whole %9zu  %5.3f   patch / aim %5.2f\n", c.name.c_str(), c.patch.size(), c.after.size(),
                static_cast<double>(c.patch.size()) / static_cast<double>(c.after.size()),
                static_cast<double>(c.patch.size()) / aim);
  }
  std::printf("\ntime, ratios of medians (below 1.0: faster than fetching the whole bundle from nginx on loopback)\n");
  for (std::size_t i = 0; i < TheCorpus().Cases().size(); ++i) {
    const std::string n = "/" + std::to_string(i);
    const double whole = ran->Aggregate("BM_WholeDownload" + n, "median");
    const double apply = ran->Aggregate("BM_PatchApply" + n, "median");
    const double both = ran->Aggregate("BM_PatchDownload" + n, "median");
    if (whole <= 0 || apply <= 0 || both <= 0) continue;
    std::printf("%-40s apply / whole download %5.2f   patch download+apply / whole download %5.2f\n",
                TheCorpus().Cases()[i].name.c_str(), apply / whole, both / whole);
  }
  return 0;
}
