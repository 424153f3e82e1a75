// A label kept inside its box: it keeps its size when the text fits, wraps where the box has room
// for more lines, shrinks (down to its floor) where it has not, says when even the floor does not
// fit, follows later texts, and aligns as its anchor places it. Its drawn glyphs' rectangle is
// what the dump's "ink" gives.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "E1Fixture.h"
#include "engine/TextLabel.h"

using namespace eng;

namespace {

class LabelFit : public e1test::EngineFixture {};

// Whether the label's drawn glyphs lie inside its box (half a point of rounding allowed).
bool inkInsideBox(const TextLabel& l, Size box) {
  const Rect ink = l.inkBounds();
  return ink.size.width > 0 && ink.minX() >= -0.5f && ink.minY() >= -0.5f && ink.maxX() <= box.width + 0.5f &&
         ink.maxY() <= box.height + 0.5f;
}

TEST_F(LabelFit, ShrinksWrapsOrKeepsItsSizeToStayInItsBox) {
  struct Case {
    const char* text;
    Size box;
    bool shrinks;  // drawn below the set 14 pt
  };
  const Case cases[] = {
      {"Yes", {60, 20}, false},                               // fits as it is
      {"Upgrade the field", {60, 20}, true},                  // one line's room: smaller
      {"Plant the seeds and water them", {90, 60}, false},    // room for lines: wrapped at full size
      {"Quest complete!", {70, 18}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto l = TextLabel::create(c.text, "Helvetica", 14);
    l->fitInto(c.box);
    EXPECT_EQ(l->fontSize(), 14);
    EXPECT_EQ(l->drawnFontSize() < 14, c.shrinks);
    EXPECT_GE(l->drawnFontSize(), 14 * TextLabel::kFitFloorShare);
    EXPECT_FALSE(l->textCut());
    EXPECT_EQ(l->contentSize(), c.box);
    EXPECT_TRUE(inkInsideBox(*l, c.box));
  }
}

TEST_F(LabelFit, ATextTooLongEvenAtItsFloorIsReportedCut) {
  auto l = TextLabel::create("A description far too long for a small plaque", "Helvetica", 14);
  l->fitInto({50, 16}, 10);
  EXPECT_EQ(l->drawnFontSize(), 10);
  EXPECT_TRUE(l->textCut());
  // A plain label without a box is never cut; a boxed one too small for its text is.
  EXPECT_FALSE(TextLabel::create("Anything at all", "Helvetica", 14)->textCut());
  EXPECT_TRUE(TextLabel::create("Anything at all", {30, 10}, HAlign::Center, VAlign::Top, "Helvetica", 14)->textCut());
}

TEST_F(LabelFit, ALaterTextIsFittedToo) {
  auto l = TextLabel::create("6", "Helvetica", 14);
  l->fitInto({40, 18});
  EXPECT_EQ(l->drawnFontSize(), 14);
  l->setString("12345");
  EXPECT_LT(l->drawnFontSize(), 14);
  EXPECT_FALSE(l->textCut());
  EXPECT_TRUE(inkInsideBox(*l, {40, 18}));
  l->setString("7");
  EXPECT_EQ(l->drawnFontSize(), 14);
}

TEST_F(LabelFit, TheAnchorPlacesTheTextInTheBox) {
  const Size box{120, 24};
  auto left = TextLabel::create("Coins", "Helvetica", 12);
  left->setAnchorPoint({0, 0.5f});
  left->fitInto(box);
  auto right = TextLabel::create("Coins", "Helvetica", 12);
  right->setAnchorPoint({1, 0.5f});
  right->fitInto(box);
  auto centre = TextLabel::create("Coins", "Helvetica", 12);
  centre->fitInto(box);
  EXPECT_LT(left->inkBounds().minX(), 3);
  EXPECT_GT(right->inkBounds().maxX(), box.width - 3);
  EXPECT_NEAR(centre->inkBounds().midX(), box.width / 2, 3);
  EXPECT_NEAR(centre->inkBounds().midY(), box.height / 2, 4);  // centred upright too
}

TEST_F(LabelFit, CopiesDrawnBehindFollowAndTheDumpGivesTheGlyphs) {
  auto l = TextLabel::create("Level up reward", "Helvetica", 16);
  auto border = TextLabel::create("Level up reward", "Helvetica", 16);
  border->setAnchorPoint({0, 0});
  l->addChild(border, -1);
  l->setPosition({100, 100});
  l->fitInto({90, 24});
  EXPECT_LT(l->drawnFontSize(), 16);
  EXPECT_EQ(border->fontSize(), l->drawnFontSize());
  EXPECT_EQ(border->contentSize(), l->contentSize());

  const nlohmann::json d = l->dumpJson();
  ASSERT_TRUE(d.contains("ink"));
  const auto& box = d["box"];
  const auto& ink = d["ink"];
  // The glyphs sit inside the node's box, and are tighter than it (the box is the plaque's room).
  EXPECT_GE(ink[0].get<double>(), box[0].get<double>() - 0.5);
  EXPECT_LE(ink[0].get<double>() + ink[2].get<double>(), box[0].get<double>() + box[2].get<double>() + 0.5);
  EXPECT_LT(ink[3].get<double>(), box[3].get<double>());
  EXPECT_EQ(d.value("drawnFontSize", 0.0), l->drawnFontSize());
}

// A row of fitted labels brought to one size afterwards (the smallest any of them fits at): the
// copies behind each follow it down, so no border stands out larger round its text.
TEST_F(LabelFit, CopiesDrawnBehindFollowALaterSize) {
  auto l = TextLabel::create("Title screen", "Helvetica", 16);
  auto border = TextLabel::create("Title screen", "Helvetica", 16);
  border->setAnchorPoint({0, 0});
  l->addChild(border, -1);
  l->fitInto({140, 24});
  ASSERT_EQ(l->drawnFontSize(), 16);
  l->setFontSize(11.5f);
  EXPECT_EQ(l->drawnFontSize(), 11.5f);
  EXPECT_EQ(border->fontSize(), 11.5f);
  EXPECT_EQ(border->inkBounds().size, l->inkBounds().size);
}

}  // namespace
