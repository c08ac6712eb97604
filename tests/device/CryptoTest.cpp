// The cipher and Base64 wrappers over OpenSSL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/AesCbc.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/CryptoError.h"

namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
  // The last entry encodes to both symbols of the alphabet, "+" and "/", and contains a zero byte,
  // so its length is given explicitly.
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xfb\xff\x00", 3), "+/8A"},
  };
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(Base64::Encode(bytes), text);
    EXPECT_EQ(Base64::Decode(text), bytes) << text;
  }
  std::string all;
  // Since 7 is odd, i * 7 runs through all 256 byte values before repeating, so each occurs three
  // times in 768 bytes.
  for (int i = 0; i < 256 * 3; ++i) all += static_cast<char>(i * 7);
  EXPECT_EQ(Base64::Decode(Base64::Encode(all)), all);
  EXPECT_EQ(Base64::Encode(all).find('\n'), std::string::npos) << "no line breaks, however long";
}

TEST(Base64Test, AnythingButCanonicalBase64IsRefused) {
  // "Zh==" would decode to the same "f" as "Zg==" but has a nonzero bit in the unused tail, so
  // accepting it would give one byte two spellings. The "-" and "_" of the URL variant are refused
  // as well.
  for (const char* text : {"Zg=", "Zg", "Z===", "====", "Zh==", "Zm9=", "Zg==Zg==", " Zg==", "Zg==\n", "Zm9v\nYmFy",
                           "Zm-v", "Zm_v", "Zm9v!A==", "=Zm9", "Zm=v"}) {
    EXPECT_THROW(Base64::Decode(text), CryptoError) << text;
  }
  try {
    Base64::Decode("Zm9v*A==");
    FAIL();
  } catch (const CryptoError& e) {
    // Offsets count from zero: "Zm9v" is a valid group, and the star follows it.
    EXPECT_NE(std::string(e.what()).find("offset 4"), std::string::npos) << e.what();
  }
}

TEST(AesCbcTest, KeyLengthPicksTheVariantAndPaddingAlwaysAddsABlock) {
  const std::string iv(16, '\x01');
  for (const std::size_t keyLength : {16u, 24u, 32u}) {
    const std::string key(keyLength, 'k');
    for (const std::size_t n : {0u, 1u, 15u, 16u, 17u, 4096u}) {
      const std::string plain(n, 'p');
      const std::string cipher = AesCbc::Encrypt(plain, key, iv);
      // A full last block still gains another: 15 bytes give 16, but 16 give 32. Empty text gives
      // 16.
      EXPECT_EQ(cipher.size(), 16 * (n / 16 + 1));
      EXPECT_EQ(AesCbc::Decrypt(cipher, key, iv), plain);
    }
  }
  // Different variants really differ (a key of 24 bytes is not cut to 16).
  EXPECT_NE(AesCbc::Encrypt("x", std::string(16, 'k'), iv), AesCbc::Encrypt("x", std::string(24, 'k'), iv));
  EXPECT_NE(AesCbc::Encrypt("x", std::string(24, 'k'), iv), AesCbc::Encrypt("x", std::string(32, 'k'), iv));
}

TEST(AesCbcTest, ReusedKeySchedulesNeverLeakIntoAnotherKeyOrVector) {
  const std::string a(16, 'a'), b(16, 'b'), iv1(16, '1'), iv2(16, '2');
  const std::string withA = AesCbc::Encrypt("same text", a, iv1);
  const std::string withB = AesCbc::Encrypt("same text", b, iv1);
  EXPECT_NE(withA, withB);
  // Going back to the first key after using another must give the first result again, which a
  // schedule left over from the second key would break.
  EXPECT_EQ(AesCbc::Encrypt("same text", a, iv1), withA);
  EXPECT_NE(AesCbc::Encrypt("same text", a, iv2), withA);
  // CBC carries no checksum, so a wrong key shows only through broken padding. The fixed inputs
  // make the outcome the same on every run.
  EXPECT_THROW(AesCbc::Decrypt(withA, std::string(16, 'z'), iv1), CryptoError);
  EXPECT_EQ(AesCbc::Decrypt(withA, a, iv1), "same text") << "a failed decryption leaves the context usable";
}

TEST(AesCbcTest, BadLengthsAreRefused) {
  const std::string key(16, 'k'), iv(16, 'i');
  // Most of these lie right beside the valid lengths 16, 24 and 32, so a key is neither cut nor
  // padded to fit.
  for (const std::size_t n : {0u, 1u, 15u, 17u, 23u, 25u, 31u, 33u, 64u}) {
    EXPECT_THROW(AesCbc::Encrypt("x", std::string(n, 'k'), iv), CryptoError) << n;
  }
  EXPECT_THROW(AesCbc::Encrypt("x", key, std::string(15, 'i')), CryptoError);
  // Padding makes even empty text one block long, so zero bytes cannot be a ciphertext; the other
  // lengths are not whole blocks.
  for (const std::size_t n : {0u, 1u, 15u, 17u, 31u}) {
    EXPECT_THROW(AesCbc::Decrypt(std::string(n, 'c'), key, iv), CryptoError) << n;
  }
}

}  // namespace
