#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "crypto/Cipher.h"
#include "crypto/Digest.h"

using namespace cry;

namespace {

const std::string kKeyString = "Mirel0123456789abcdefGHI";  // 24 characters, like the game's setting

Bytes patternBytes(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 131 + 7) & 0xFF);
  return b;
}

// Encrypts with the openssl command-line tool: the reference our output must match.
Bytes opensslEncrypt(const char* cipher, std::span<const uint8_t> key, const Bytes& plain) {
  testsupport::ScratchDir dir;
  testsupport::writeFile(dir / "plain", std::string(plain.begin(), plain.end()));
  std::string cmd = std::string("openssl enc -") + cipher + " -K " + hexLower(key) + " -iv " +
                    std::string(32, '0') + " -in '" + (dir / "plain").string() + "' -out '" +
                    (dir / "cipher").string() + "' 2>'" + (dir / "err").string() + "'";
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << cmd << "\n" << testsupport::readFile(dir / "err");
  std::string out = testsupport::readFile(dir / "cipher");
  return Bytes(out.begin(), out.end());
}

}  // namespace

TEST(Cipher, KeyRules) {
  auto k256 = aes256KeyZeroPadded(kKeyString);
  for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(k256[i], static_cast<uint8_t>(kKeyString[i]));
  for (std::size_t i = 24; i < 32; ++i) EXPECT_EQ(k256[i], 0) << i;

  // UTF-8 bytes, not characters; a longer string is cut to 32 bytes.
  auto utf8 = aes256KeyZeroPadded("\xE3\x83\x9F");
  EXPECT_EQ(utf8[0], 0xE3);
  EXPECT_EQ(utf8[2], 0x9F);
  EXPECT_EQ(utf8[3], 0);
  auto cut = aes256KeyZeroPadded(std::string(40, 'x'));
  for (uint8_t b : cut) EXPECT_EQ(b, 'x');

  auto k128 = aes128KeyFromString("abc");
  EXPECT_EQ(hexLower(k128), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Cipher, MatchesOpensslForEveryLength) {
  struct Variant {
    const char* cipher;
    Bytes key;
    std::optional<Bytes> (*encrypt)(std::span<const uint8_t>, std::string_view);
    std::optional<Bytes> (*decrypt)(std::span<const uint8_t>, std::string_view);
  };
  auto k128 = aes128KeyFromString(kKeyString);
  auto k256 = aes256KeyZeroPadded(kKeyString);
  const Variant variants[] = {
      {"aes-128-cbc", Bytes(k128.begin(), k128.end()), AES128EncryptWithKey, AES128DecryptWithKey},
      {"aes-256-cbc", Bytes(k256.begin(), k256.end()), AES256EncryptWithKey, AES256DecryptWithKey},
  };
  for (const auto& v : variants) {
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 1000u}) {
      SCOPED_TRACE(std::string(v.cipher) + " length " + std::to_string(length));
      Bytes plain = patternBytes(length);
      auto ours = v.encrypt(plain, kKeyString);
      ASSERT_TRUE(ours);
      EXPECT_EQ(ours->size(), (length / 16 + 1) * 16);
      EXPECT_EQ(*ours, opensslEncrypt(v.cipher, v.key, plain));
      auto back = v.decrypt(*ours, kKeyString);
      ASSERT_TRUE(back);
      EXPECT_EQ(*back, plain);
    }
  }
}

TEST(Cipher, DecryptionFailuresAreReportedNotReturnedAsData) {
  Bytes plain = patternBytes(100);
  auto sealed128 = AES128EncryptWithKey(plain, kKeyString);
  auto sealed256 = AES256EncryptWithKey(plain, kKeyString);
  ASSERT_TRUE(sealed128 && sealed256);

  auto truncated = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + n); };
  Bytes flippedPad = *sealed256;
  flippedPad[flippedPad.size() - 1] ^= 0x5A;  // damages the padding of the last block
  Bytes garbage(48);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
  std::string plistText = "<?xml version=\"1.0\"?><plist><array/></plist>";

  struct Case {
    const char* name;
    Bytes input;
    bool aes256;
    std::string key;
  };
  const Case cases[] = {
      {"wrong key 128", *sealed128, false, "another key string 12345"},
      {"wrong key 256", *sealed256, true, "another key string 12345"},
      {"other variant's key", *sealed128, true, kKeyString},
      {"truncated mid-block", truncated(*sealed256, sealed256->size() - 1), true, kKeyString},
      {"last block cut off", truncated(*sealed256, sealed256->size() - 16), true, kKeyString},
      {"damaged padding", flippedPad, true, kKeyString},
      {"empty", Bytes{}, true, kKeyString},
      {"garbage blocks", garbage, false, kKeyString},
      {"plain property list", Bytes(plistText.begin(), plistText.end()), false, kKeyString},
  };
  for (const auto& c : cases) {
    auto out = c.aes256 ? AES256DecryptWithKey(c.input, c.key) : AES128DecryptWithKey(c.input, c.key);
    EXPECT_FALSE(out.has_value()) << c.name;
  }
}

TEST(Cipher, RejectsKeysOfOtherLengths) {
  Bytes key(24, 1), data = patternBytes(16);
  EXPECT_FALSE(aesCbcEncrypt(key, data));
  EXPECT_FALSE(aesCbcDecrypt(key, data));
  EXPECT_FALSE(aesCbcEncrypt({}, data));
}

// The ciphers and digests are libcrypto's built-in ones whatever the system's OpenSSL configuration
// says: one that loads only other providers (as a locked-down system's may) leaves the save
// readable. Run in a fresh process, so that the configuration is what libcrypto meets first.
TEST(Cipher, ASystemConfigurationOfOtherProvidersLeavesTheCiphersWorking) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        testsupport::ScratchDir dir;
        testsupport::writeFile(dir / "openssl.cnf",
                               "openssl_conf = init\n[init]\nproviders = only\n[only]\nbase = base\n[base]\nactivate = 1\n");
        setenv("OPENSSL_CONF", (dir / "openssl.cnf").c_str(), 1);
        const std::string plain = "the farm is saved";
        const auto sealed = AES128EncryptWithKey(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), "abc");
        const bool sealedRight = sealed && hexLower(*sealed) == "91306e5d91fdfd0ad127225087929cd3b85db666a8fdbc234ebdb208b284154a";
        const auto opened = sealed ? AES128DecryptWithKey(*sealed, "abc") : std::nullopt;
        const bool openedRight = opened && std::string(opened->begin(), opened->end()) == plain;
        const bool digestRight = sha256HexOfText("abc") == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        std::exit(sealedRight && openedRight && digestRight ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
