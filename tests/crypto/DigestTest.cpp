#include <gtest/gtest.h>

#include <string>

#include "crypto/Digest.h"

using namespace cry;

TEST(Digest, KnownVectors) {
  using namespace std::string_literals;
  struct Case {
    std::string text, md5, sha256;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"\xE3\x83\x9F\xE3\x83\xAC\xE3\x83\xAB", "57962c896c2982758ffe8e3ce71d11c6",
       "5f3c94c1ae32d274538eae076c5483b76a5897d6749402c2811b6fbbcddca0fa"},
      {"a\0b"s, "", "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sha256);
    if (!c.md5.empty()) {
      EXPECT_EQ(hexLower(md5(c.text)), c.md5);
      EXPECT_EQ(md5HexUpper(c.text), hexUpper(md5(c.text)));
    }
    EXPECT_EQ(sha256HexOfText(c.text), c.sha256);
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
    EXPECT_EQ(hexLower(sha256(bytes)), c.sha256);
  }
  EXPECT_EQ(md5HexUpper("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Digest, EmbeddedZeroByteIsPartOfTheText) {
  using namespace std::string_literals;
  EXPECT_NE(sha256HexOfText("a\0b"s), sha256HexOfText("a"));
  EXPECT_NE(sha256HexAscii("a\0b"s), sha256HexAscii("a"));
}

TEST(Digest, AsciiVariantRefusesOtherText) {
  EXPECT_EQ(sha256HexAscii("abc"), sha256HexOfText("abc"));
  EXPECT_EQ(sha256HexAscii("/event2/point?code=ABC12345salt"),
            sha256HexOfText("/event2/point?code=ABC12345salt"));
  EXPECT_FALSE(sha256HexAscii("\xE3\x83\x9F"));
  EXPECT_FALSE(sha256HexAscii("caf\xC3\xA9"));
  EXPECT_EQ(sha256HexOfText("x").size(), 64u);
}
