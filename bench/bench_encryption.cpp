// Unscrambling the configuration, measured against the plainest possible form of the same work:
// every unit looked up in a flat 65,536-entry table.
//
//   BM_DeEncrypConfig       Encryption::DeEncrypConfig, UTF-8 in and out
//   BM_FlatTableUtf8        baseline: same decode, a flat-table lookup per unit, same encode
//   BM_FlatTableUnits       baseline: the flat-table lookup alone on already decoded units
//   BM_Decode               the UTF-8 decoding step alone, which takes most of the time
//
// Throughput is over the UTF-8 document's bytes in every case. At the end the ratios of
// DeEncrypConfig to both baselines are printed (lower is better; 1.0 means as fast).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "flow/Encryption.h"
#include "platform/core/TextUnits.h"

namespace {

// About 1 MiB of scrambled configuration-like JSON, made once.
const std::string& ScrambledDocument() {
  static const std::string document = [] {
    std::string scrambled = Encryption::EncrypConfig("{\"entries\": [\n");
    for (int i = 0; scrambled.size() < (1u << 20); ++i) {
      const std::string id = std::to_string(i);
      scrambled += Encryption::EncrypConfig(
          "  {\"id\": " + id + ", \"name\": \"item_" + id +
          "\", \"url\": \"https://cdn.example/res/v2/" + id + ".bundle\", \"size\": " +
          std::to_string(i * 7919 % 100000) + ", \"tags\": [\"core\", \"ui\"], " +
          "\"note\": \"Zürich 漢字 — ok\"},\n");
    }
    return scrambled + Encryption::EncrypConfig("]}\n");
  }();
  return document;
}

// The same mapping as the configuration table, as one flat array.
const std::vector<char16_t>& FlatTable() {
  static const std::vector<char16_t> table = [] {
    Encryption::InitConfigEncryptDic();
    std::vector<char16_t> t(65536);
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = static_cast<char16_t>(c);
    for (const auto& [cipher, plain] : Encryption::deencryptDic()->entries) t[cipher] = plain;
    return t;
  }();
  return table;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(ScrambledDocument().size()));
}

void BM_DeEncrypConfig(benchmark::State& state) {
  const std::string& document = ScrambledDocument();
  for (auto _ : state) {
    std::string plain = Encryption::DeEncrypConfig(document);
    benchmark::DoNotOptimize(plain.data());
  }
  SetBytes(state);
}

void BM_FlatTableUtf8(benchmark::State& state) {
  const std::string& document = ScrambledDocument();
  const char16_t* table = FlatTable().data();
  for (auto _ : state) {
    std::u16string units = TextUnits::FromUtf8(document);
    for (char16_t& c : units) c = table[c];
    std::string plain = TextUnits::ToUtf8(units);
    benchmark::DoNotOptimize(plain.data());
  }
  SetBytes(state);
}

void BM_FlatTableUnits(benchmark::State& state) {
  const std::u16string units = TextUnits::FromUtf8(ScrambledDocument());
  const char16_t* table = FlatTable().data();
  for (auto _ : state) {
    std::u16string out(units.size(), u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) out[i] = table[units[i]];
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state);
}

void BM_Decode(benchmark::State& state) {
  const std::string& document = ScrambledDocument();
  for (auto _ : state) {
    std::u16string units = TextUnits::FromUtf8(document);
    benchmark::DoNotOptimize(units.data());
  }
  SetBytes(state);
}

BENCHMARK(BM_DeEncrypConfig)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatTableUtf8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatTableUnits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond);

// Console output as usual, plus the mean time per iteration of each benchmark for the ratios.
// With --benchmark_repetitions the "mean" aggregate is used, otherwise the single run.
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("document: %zu bytes, %zu units\n", ScrambledDocument().size(),
              TextUnits::FromUtf8(ScrambledDocument()).size());
  RatioReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double subject = reporter.Mean("BM_DeEncrypConfig");
  for (const char* baseline : {"BM_FlatTableUtf8", "BM_FlatTableUnits"}) {
    const double base = reporter.Mean(baseline);
    if (subject > 0 && base > 0) {
      std::printf("ratio BM_DeEncrypConfig / %s: %.2f\n", baseline, subject / base);
    }
  }
  return 0;
}
