// What a reply of the game server holds once read: no text longer than a reply's texts may be, and
// list rows only of the kinds their format names.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "tessaly/Replies.h"

namespace {

TEST(Replies, EveryLongTextOfAReplyIsCutAtItsLetterCap) {
  const std::string longName(20000, 'W');
  // A letter of three bytes on the cut: the cut falls between letters, never inside one.
  const std::string wide = std::string(255, 'a') + "\xE3\x81\x82" + "\xE3\x81\x82" + "tail";
  testsupport::LogCapture log;
  auto parsed = tessaly::parseTextPropertyList("( { name = " + longName + "; code = QWERTY; inner = ( \"" + wide +
                                               "\" ); " + longName + " = 1; } )");
  ASSERT_TRUE(parsed);
  const fnd::Value& row = parsed->at(0);
  EXPECT_EQ(row.get("name").stringValue(), std::string(tessaly::kMostReplyTextLetters, 'W'));
  EXPECT_EQ(row.get("code").stringValue(), "QWERTY");
  EXPECT_EQ(row.get("inner").at(0).stringValue(), std::string(255, 'a') + "\xE3\x81\x82");
  EXPECT_EQ(row.get(std::string(tessaly::kMostReplyTextLetters, 'W')).intValue(), 1) << "a long key is cut too";
  EXPECT_TRUE(log.contains(fnd::LogLevel::Warning, "a reply holds 3 texts longer than 256 letters"));
  // A reply within the cap is read as it is, without a word.
  testsupport::LogCapture quiet;
  auto sound = tessaly::parseTextPropertyList("( { name = \"" + std::string(256, 'x') + "\"; } )");
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->at(0).get("name").stringValue().size(), 256u);
  EXPECT_FALSE(quiet.contains(fnd::LogLevel::Warning, "longer than"));
}

TEST(Replies, RowsNotOfTheirFormatAreLeftOutWithOneWarning) {
  constexpr const char* fields[] = {"rank", "code", "name"};
  constexpr const char* numbers[] = {"rank"};
  const tessaly::RowFormat format{fields, numbers};
  auto parsed = tessaly::parseTextPropertyList(
      "( { rank = 1; code = A; name = Top; }, { rank = (1); code = B; }, { rank = 2; name = { a = 1; }; }, lots, "
      "{ rank = three; }, { rank = -4; code = C; }, { code = D; } )");
  ASSERT_TRUE(parsed && parsed->array());
  testsupport::LogCapture log;
  const fnd::Array kept = tessaly::rowsOfFormat(*parsed->array(), format, "a ranking");
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].get("code").stringValue(), "A");
  EXPECT_EQ(kept[1].get("code").stringValue(), "C");
  EXPECT_EQ(kept[2].get("code").stringValue(), "D");
  EXPECT_TRUE(log.contains(fnd::LogLevel::Warning,
                           "a ranking: 4 rows are not what the reply format says and left out (row 2 has a"));
}

}  // namespace
