// The script-facing string cipher against the same OpenSSL calls made directly.
//
//   BM_UtilityEncrypt/N   UtilityEncrypt::AESEncrypt then AESDecrypt of an N-byte string, default
//                         key and vector from the settings
//   BM_DirectEvp/N        baseline: one reused EVP context, EVP_CipherInit_ex2 with the fetched
//                         cipher, key and vector, update and final each way, EVP_EncodeBlock and
//                         EVP_DecodeBlock for the Base64 text
//
// At the end the ratio of the two for 64 bytes and 4 KiB is printed (lower is better; the goal is
// at most 1.5 at 4 KiB).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include <openssl/evp.h>

#include "bench/RatioReporter.h"
#include "device/UtilityEncrypt.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"

namespace {

// Times the same round trip, encrypt to Base64 and back, along two paths and divides one mean time
// by the other. Text gives both paths equal input, and IvBytes turns the hex setting into the raw
// vector that the direct path hands to OpenSSL. main finds the results by name, so the function
// names and sizes registered here must match the strings it builds.
std::string Text(std::size_t n) {
  std::string s;
  while (s.size() < n) s += "player u77 entered server 3; ";
  // The phrase has 29 characters, so for 64 the loop stops at 87 and the rest is cut off.
  s.resize(n);
  return s;
}

std::string IvBytes() {
  const std::string hex = test_support::ShellSettings().Get("aes-iv");
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

void BM_UtilityEncrypt(benchmark::State& state) {
  const std::string plain = Text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string cipher = UtilityEncrypt::AESEncrypt(plain, std::nullopt);
    std::string back = UtilityEncrypt::AESDecrypt(cipher, std::nullopt);
    benchmark::DoNotOptimize(back.data());
    if (back.size() != plain.size()) state.SkipWithError("round trip failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_DirectEvp(benchmark::State& state) {
  const std::string plain = Text(static_cast<std::size_t>(state.range(0)));
  const std::string key = test_support::ShellSettings().Get("aes-key");
  const std::string iv = IvBytes();
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  for (auto _ : state) {
    std::string bytes(plain.size() + 16, '\0');
    auto* b = reinterpret_cast<unsigned char*>(bytes.data());
    int n = 0, tail = 0;
    EVP_CipherInit_ex2(context, cipher, k, v, 1, nullptr);
    EVP_CipherUpdate(context, b, &n, reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    EVP_CipherFinal_ex(context, b + n, &tail);
    bytes.resize(static_cast<std::size_t>(n + tail));
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), b, static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));

    std::string decoded(text.size() / 4 * 3, '\0');
    auto* d = reinterpret_cast<unsigned char*>(decoded.data());
    int decodedLength = EVP_DecodeBlock(d, reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    while (!text.empty() && text.back() == '=') {
      text.pop_back();
      --decodedLength;
    }
    std::string back(static_cast<std::size_t>(decodedLength), '\0');
    auto* o = reinterpret_cast<unsigned char*>(back.data());
    EVP_CipherInit_ex2(context, cipher, k, v, 0, nullptr);
    EVP_CipherUpdate(context, o, &n, d, decodedLength);
    EVP_CipherFinal_ex(context, o + n, &tail);
    back.resize(static_cast<std::size_t>(n + tail));
    benchmark::DoNotOptimize(back.data());
    if (back.size() != plain.size()) state.SkipWithError("round trip failed");
  }
  EVP_CIPHER_CTX_free(context);
  EVP_CIPHER_free(cipher);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_UtilityEncrypt)->Arg(64)->Arg(4096);
BENCHMARK(BM_DirectEvp)->Arg(64)->Arg(4096);

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<RatioReporter> ran = RatioReporter::RunAll(argc, argv);
  if (!ran) return 1;
  const RatioReporter& reporter = *ran;
  for (const char* size : {"64", "4096"}) {
    const double subject = reporter.Mean(std::string("BM_UtilityEncrypt/") + size);
    const double base = reporter.Mean(std::string("BM_DirectEvp/") + size);
    // Mean is negative for a benchmark that was filtered out or failed, and then no ratio is
    // printed.
    if (subject > 0 && base > 0) std::printf("ratio UtilityEncrypt / direct EVP at %s bytes: %.2f\n", size, subject / base);
  }
  return 0;
}
