// The script-facing string cipher, checked against the openssl command-line tool.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "device/UtilityEncrypt.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"

// POSIX leaves it to the program to declare this; it is handed to the spawned openssl so that it
// runs with the same environment.
extern char** environ;
namespace fs = std::filesystem;

namespace {

// Sixteen characters, so AES-128; the vector below is 32 hex digits for its 16 bytes.
constexpr const char* kDefaultKey = "kmtrwbyz7h42n9.5";
constexpr const char* kDefaultIvHex = "5c1e9b07f3a2d846e0b7194ac5f2368d";

// Error lines written while it lives.
class ErrorLines {
 public:
  ErrorLines() { Log::Hook().Add(handler_); }
  ~ErrorLines() { Log::Hook().Remove(handler_); }
  std::vector<std::string> lines;

 private:
  // The handler holds a pointer to this object, so the object must stay where it is while hooked.
  // Other log types are ignored.
  Log::Handler handler_{[this](const std::string& text, const std::string&, LogType type) {
    if (type == LogType::Error) lines.push_back(text);
  }};
};

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Taken as unsigned, since a negative char would index before the digits. The byte 0xE5 gives
  // "e5".
  for (const unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs openssl with the arguments; its exit status, or -1 when it cannot run.
int RunOpenssl(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess::Options options;
  options.streams[2] = ChildProcess::Stream::Null();
  options.searchPath = true;
  try {
    return ChildProcess(argv, options).Wait();
  } catch (const std::runtime_error&) {
    return -1;  // not installed
  }
}

bool HaveOpenssl() { return RunOpenssl({"version"}) == 0; }

class UtilityEncryptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::ShellSettings().Set("aes-key", kDefaultKey);
    test_support::ShellSettings().Set("aes-iv", kDefaultIvHex);
    dir_ = fs::temp_directory_path() / ("utility-encrypt-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    test_support::ShellSettings().Set("aes-key", kDefaultKey);
    test_support::ShellSettings().Set("aes-iv", kDefaultIvHex);
    fs::remove_all(dir_);
  }

  // openssl enc on the same inputs, Base64 on one line; nullopt when it fails.
  std::optional<std::string> OpensslEncrypt(const std::string& plain, const std::string& key) {
    std::ofstream(dir_ / "plain", std::ios::binary) << plain;
    // The key's byte length picks the cipher: 24 bytes gives -aes-192-cbc. With -K the key is used
    // as it stands, so there is no password derivation and no salt in front of the output.
    const int status = RunOpenssl({"enc", "-aes-" + std::to_string(key.size() * 8) + "-cbc", "-K", Hex(key), "-iv",
                                   kDefaultIvHex, "-base64", "-A", "-in", (dir_ / "plain").string(), "-out",
                                   (dir_ / "cipher").string()});
    if (status != 0) return std::nullopt;
    std::string text = ReadAll(dir_ / "cipher");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  std::optional<std::string> OpensslDecrypt(const std::string& base64, const std::string& key) {
    // Uses the same two files as encryption in swapped roles, so each call overwrites what the
    // other left.
    std::ofstream(dir_ / "cipher", std::ios::binary) << base64 << "\n";
    const int status = RunOpenssl({"enc", "-d", "-aes-" + std::to_string(key.size() * 8) + "-cbc", "-K", Hex(key),
                                   "-iv", kDefaultIvHex, "-base64", "-A", "-in", (dir_ / "cipher").string(), "-out",
                                   (dir_ / "plain").string()});
    if (status != 0) return std::nullopt;
    return ReadAll(dir_ / "plain");
  }

  fs::path dir_;
};

TEST_F(UtilityEncryptTest, MatchesTheOpensslToolForEveryKeySize) {
  if (!HaveOpenssl()) GTEST_SKIP() << "the openssl tool is not installed (Debian package openssl)";
  const std::vector<std::string> keys = {kDefaultKey, "0123456789abcdefghijklmn", "0123456789abcdefghijklmnopqrstuv",
                                         "密钥密钥密钥密钥"};  // 8 characters, 24 bytes: AES-192
  // The lengths test the padding: the empty text becomes one full block of it, and the 16-byte
  // text gets a second block.
  const std::vector<std::string> plains = {"", "a", "exactly sixteen!", "玩家 u77 登录成功 ✓ 🎮", std::string(4096, 'x')};
  for (const std::string& key : keys) {
    for (const std::string& plain : plains) {
      const std::string mine = UtilityEncrypt::AESEncrypt(plain, key);
      ASSERT_FALSE(mine.empty());
      // A failed openssl run gives nullopt, which equals no string, so it fails the check instead
      // of passing unnoticed.
      EXPECT_EQ(OpensslEncrypt(plain, key), mine) << key << " / " << plain.size() << " bytes";
      EXPECT_EQ(OpensslDecrypt(mine, key), plain);
      EXPECT_EQ(UtilityEncrypt::AESDecrypt(mine, key), plain);
    }
  }
}

TEST_F(UtilityEncryptTest, RoundTripsAndLengths) {
  const std::string empty = UtilityEncrypt::AESEncrypt("", "");
  // Padding turns an empty text into 16 bytes, and Base64 writes these as 6 groups of 4
  // characters.
  EXPECT_EQ(empty.size(), 24u) << "one block, 24 Base64 characters";
  EXPECT_EQ(UtilityEncrypt::AESDecrypt(empty, ""), "");
  for (const std::string& s : {std::string("hello"), std::string("漢字とかな"), std::string(100, 'z')}) {
    EXPECT_EQ(UtilityEncrypt::AESDecrypt(UtilityEncrypt::AESEncrypt(s, kDefaultKey), kDefaultKey), s);
  }
  // The length is given so that the NULs are kept in the input. They are missing after the round
  // trip, in the middle of the text as well as in a run.
  const std::string withNul("a\0b\0\0c", 6);
  EXPECT_EQ(UtilityEncrypt::AESDecrypt(UtilityEncrypt::AESEncrypt(withNul, kDefaultKey), kDefaultKey), "abc");
  // Ill-formed UTF-8 goes in as U+FFFD, which is what decryption shows.
  EXPECT_EQ(UtilityEncrypt::AESDecrypt(UtilityEncrypt::AESEncrypt("a\xff" "b", kDefaultKey), kDefaultKey),
            "a\xEF\xBF\xBD" "b");
}

TEST_F(UtilityEncryptTest, ANullOrEmptyKeyIsTheDefaultKeySetting) {
  const std::string explicitKey = UtilityEncrypt::AESEncrypt("text", kDefaultKey);
  EXPECT_EQ(UtilityEncrypt::AESEncrypt("text", std::nullopt), explicitKey);
  EXPECT_EQ(UtilityEncrypt::AESEncrypt("text", ""), explicitKey);
  EXPECT_EQ(UtilityEncrypt::Key(), kDefaultKey);
  test_support::ShellSettings().Set("aes-key", "another-16-bytes");
  EXPECT_NE(UtilityEncrypt::AESEncrypt("text", ""), explicitKey);
  EXPECT_EQ(UtilityEncrypt::AESEncrypt("text", ""), UtilityEncrypt::AESEncrypt("text", "another-16-bytes"));
  test_support::ShellSettings().Set("aes-iv", "00000000000000000000000000000000");
  EXPECT_NE(UtilityEncrypt::AESEncrypt("text", kDefaultKey), explicitKey) << "the vector is the setting too";
}

TEST_F(UtilityEncryptTest, KeysOfEveryLength) {
  for (std::size_t n = 1; n <= 40; ++n) {
    // A fresh recorder for each length, so the exact list of lines can be checked.
    ErrorLines errors;
    const std::string key(n, 'k');
    const std::string cipher = UtilityEncrypt::AESEncrypt("x", key);
    // AES takes keys of 16, 24 or 32 bytes; every other length must fail with an empty result and
    // one fixed line.
    if (n == 16 || n == 24 || n == 32) {
      EXPECT_EQ(UtilityEncrypt::AESDecrypt(cipher, key), "x") << n;
      EXPECT_THAT(errors.lines, ::testing::IsEmpty());
    } else {
      EXPECT_EQ(cipher, "") << n;
      // The inner call encrypts with the default key and succeeds, so the ciphertext is good and
      // only the decryption fails. The first expected line comes from the encryption above.
      EXPECT_EQ(UtilityEncrypt::AESDecrypt(UtilityEncrypt::AESEncrypt("x", ""), key), "") << n;
      EXPECT_THAT(errors.lines, ::testing::ElementsAre("ARS加密失败", "ARS解密失败")) << n;
    }
  }
  // Characters are not bytes: sixteen two-byte characters are a 32-byte key, sixteen three-byte
  // ones are 48 bytes and fail.
  const std::string twoByte = [] { std::string s; for (int i = 0; i < 16; ++i) s += "é"; return s; }();
  const std::string threeByte = [] { std::string s; for (int i = 0; i < 16; ++i) s += "漢"; return s; }();
  EXPECT_EQ(UtilityEncrypt::AESDecrypt(UtilityEncrypt::AESEncrypt("y", twoByte), twoByte), "y");
  EXPECT_EQ(UtilityEncrypt::AESEncrypt("y", threeByte), "");
  // Ten characters and six zeros make 16, a length AES accepts.
  const std::string padded = UtilityEncrypt::GeneraKey("ten chars!");
  EXPECT_EQ(padded, "ten chars!000000");
  EXPECT_EQ(UtilityEncrypt::AESDecrypt(UtilityEncrypt::AESEncrypt("z", padded), padded), "z");
}

TEST_F(UtilityEncryptTest, EveryBadCiphertextGivesTheFixedTextAndNothing) {
  // Sixteen bytes of text and a block of padding make 32 bytes, which is 44 Base64 characters.
  const std::string good = UtilityEncrypt::AESEncrypt("a secret message", kDefaultKey);
  std::string badPadding = good;
  // Character 38 of 44 touches bytes 28 and 29, inside the second block. Changing ciphertext
  // scrambles that whole block on decryption, padding included. A scrambled block can by chance
  // end in valid padding, so a different text or key here needs checking again.
  badPadding[good.size() - 6] = badPadding[good.size() - 6] == 'A' ? 'B' : 'A';  // inside the last block
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"not Base64", std::string("not base64!")},
      {"whitespace", " " + good},
      {"empty", std::string()},
      {"null", std::nullopt},
      {"15 bytes", std::string("AAAAAAAAAAAAAAAAAAAA")},  // Base64 of 15 zero bytes
      {"17 bytes", std::string("AAAAAAAAAAAAAAAAAAAAAAA=")},
      {"bad padding", badPadding},
  };
  for (const auto& [name, text] : cases) {
    ErrorLines errors;
    EXPECT_EQ(UtilityEncrypt::AESDecrypt(text, kDefaultKey), "") << name;
    EXPECT_THAT(errors.lines, ::testing::ElementsAre("ARS解密失败")) << name;
  }
  ErrorLines errors;
  // The length of this key is valid, so the failure shows only when the decrypted padding turns
  // out wrong.
  EXPECT_EQ(UtilityEncrypt::AESDecrypt(good, "wrong key 16 byt"), "");
  // A null text is an error, unlike an empty one, which encrypts to a block of padding.
  EXPECT_EQ(UtilityEncrypt::AESEncrypt(std::nullopt, kDefaultKey), "");
  EXPECT_THAT(errors.lines, ::testing::ElementsAre("ARS解密失败", "ARS加密失败"));
}

TEST_F(UtilityEncryptTest, TheKeyAndVectorAreNeverShown) {
  const std::string help = test_support::ShellSettings().Help("usage");
  EXPECT_NE(help.find("--aes-key"), std::string::npos);
  EXPECT_NE(help.find("--aes-iv"), std::string::npos);
  EXPECT_EQ(help.find(kDefaultKey), std::string::npos);
  EXPECT_EQ(help.find(kDefaultIvHex), std::string::npos);
  test_support::ShellSettings().Set("aes-iv", "not-hex-but-32-characters-long!!");
  ErrorLines errors;
  EXPECT_EQ(UtilityEncrypt::AESEncrypt("x", ""), "");
  ASSERT_EQ(errors.lines.size(), 2u);
  EXPECT_NE(errors.lines[0].find("aes-iv"), std::string::npos);
  EXPECT_EQ(errors.lines[0].find("not-hex"), std::string::npos) << "the value itself is never shown";
  EXPECT_EQ(errors.lines[1], "ARS加密失败");
  EXPECT_EQ(test_support::ShellSettings().Help("usage").find("not-hex"), std::string::npos);
}

// The result is always 16 UTF-16 units: shorter input is filled up with the digit 0, longer input
// is cut. In bytes it can be longer: 漢字 and 14 zeros make 20.
TEST_F(UtilityEncryptTest, GeneraKeyCountsCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "0000000000000000"},
      {"abc", "abc0000000000000"},
      {"exactly15chars!", "exactly15chars!0"},
      {"0123456789abcdefghij", "0123456789abcdef"},
      {"漢字", "漢字00000000000000"},
      {"一二三四五六七八九十一二三四五六七", "一二三四五六七八九十一二三四五六"},
      // A character outside the basic plane counts two; one cut in half has no UTF-8 form.
      {"123456789012345🎮", "123456789012345\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UtilityEncrypt::GeneraKey(in), out) << in;
}

TEST_F(UtilityEncryptTest, ThreadsEachGetTheSameAnswers) {
  const std::vector<std::string> keys = {kDefaultKey, std::string(24, 'b'), std::string(32, 'c')};
  // Worked out on one thread first, as the answers the others must agree with.
  std::vector<std::string> expected;
  for (const std::string& key : keys) expected.push_back(UtilityEncrypt::AESEncrypt("shared text", key));
  // One element per thread, so no two threads write to the same one and no lock is needed.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop changes it; the rest is captured by
    // reference and lives until the threads are joined.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // Starting at different keys makes the threads use different ones at the same time: in
        // round 0 they take keys 0, 1, 2 and 0. State shared between calls would show up as a
        // mismatch.
        const std::size_t k = static_cast<std::size_t>(i + t) % keys.size();
        if (UtilityEncrypt::AESEncrypt("shared text", keys[k]) != expected[k]) ++mismatches[t];
        if (UtilityEncrypt::AESDecrypt(expected[k], keys[k]) != "shared text") ++mismatches[t];
      }
    });
  }
  // The counts may be read only after every thread has been joined.
  for (auto& thread : threads) thread.join();
  EXPECT_THAT(mismatches, ::testing::Each(0));
}

}  // namespace
