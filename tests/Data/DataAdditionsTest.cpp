// The table cipher: enciphered and plain tables, and plain bytes that happen to decrypt.
#include <gtest/gtest.h>

#include "Data/DataAdditions.h"
#include "crypto/Cipher.h"
#include "foundation/Plist.h"

namespace {

const std::string kKey = "0123456789abcdefghijklmn";

std::vector<uint8_t> xmlTable(const std::string& padding) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><dict><key>id</key><integer>1</integer>"
      "<key>name_en</key><string>Carrot</string></dict></array></plist>\n<!--" + padding + "-->";
  return {xml.begin(), xml.end()};
}

TEST(TableCipher, EncipheredTableReads) {
  auto encrypted = cry::AES128EncryptWithKey(xmlTable(""), kKey);
  ASSERT_TRUE(encrypted);
  auto rows = convertEncryptedNSDataToNSArray(*encrypted, kKey);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].get("name_en"), fnd::Value("Carrot"));
}

TEST(TableCipher, PlainTableReads) {
  auto rows = convertEncryptedNSDataToNSArray(xmlTable(""), kKey);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 1u);
}

// About one plain table in 256 of a whole number of blocks decrypts without a padding error; the
// decrypted garbage is no property list, and the plain bytes must still be read.
TEST(TableCipher, PlainTableThatDecryptsIsStillRead) {
  std::vector<uint8_t> plain;
  for (int i = 0; i < 100000 && plain.empty(); ++i) {
    std::string pad = std::to_string(i);
    auto candidate = xmlTable(pad);
    while (candidate.size() % 16 != 0) {
      pad += ' ';
      candidate = xmlTable(pad);
    }
    if (cry::AES128DecryptWithKey(candidate, kKey)) plain = candidate;
  }
  ASSERT_FALSE(plain.empty());
  auto rows = convertEncryptedNSDataToNSArray(plain, kKey);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 1u);
}

TEST(TableCipher, NotAnArrayIsNothing) {
  const std::string dict = "<plist version=\"1.0\"><dict/></plist>";
  EXPECT_FALSE(convertEncryptedNSDataToNSArray(std::vector<uint8_t>(dict.begin(), dict.end()), kKey));
  EXPECT_FALSE(convertEncryptedNSDataToNSArray(std::vector<uint8_t>{1, 2, 3}, kKey));
  EXPECT_FALSE(convertEncryptedNSDataToNSArray(std::vector<uint8_t>{}, kKey));
}

}  // namespace
