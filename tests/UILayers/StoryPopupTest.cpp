// The story popup: the order of a story's sentences, the stories there are none of (and the
// opener that gets its input back), typing at one character per 0.01 s with the taps that
// complete and move on, the skip question, the faces of the two speakers, and the end.
#include "Data/UserData.h"
#include "ProgressionFixture.h"
#include "UILayers/StoryPopup.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "Util/VLUtil.h"
#include "engine/Touch.h"

namespace {

using progression::ProgressionFixture;

fnd::Value row(int story, int order, const std::string& text, int left = 0, int right = 0, int sell = 1,
               const std::string& bgm = "") {
  fnd::Dict d;
  d.set("id", story * 100 + order);
  d.set("story_id", story);
  d.set("sell_flag", sell);
  d.set("orders", order);
  for (const char* lang : {"ja", "en", "zh", "ko"}) d.set(std::string("sentence1_") + lang, text);
  d.set("left_character", left);
  d.set("right_character", right);
  d.set("background1_filename", "");
  d.set("bgm_filename", bgm);
  return fnd::Value(std::move(d));
}

const std::string kForty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
const std::string kLong =
    "The March Hare pours the tea, the Dormouse sleeps in the pot, and every guest wants a different cake before six.";

class Story : public ProgressionFixture {
 protected:
  void SetUp() override {
    ProgressionFixture::SetUp();
    finishOpening();
    queue().removeAllEvents();
    farm->setHandlingEvent(nullptr);
    opener = VLUILayer::create();
    opener->setIsInputEnabled(true);
    farm->addChild(opener.get(), 50);
    stub.rows["TutorialMirel"] = {row(1, 3, "third"), row(1, 1, kForty, 500), row(1, 2, "second", 0, 598),
                                  row(2, 1, "on"), row(2, 2, "off", 0, 0, 0), row(3, 1, "both", 500, 598),
                                  row(4, 1, "music", 0, 0, 1, "story_theme.mp3"), row(5, 1, "yours", 500, 598),
                                  row(5, 2, "mine", 500, 0), row(6, 1, "Welcome to the March Hare's tea party!", 500, 501),
                                  row(7, 1, kLong, 500, 501)};
    useStubTables();
  }
  fnd::RefPtr<StoryPopup> show(int story, int type = 0) {
    auto popup = StoryPopup::layerWithLayer(opener.get(), story, type);
    popup->setCallback([this] { ++finished; });
    opener->addChild(popup.get(), 255);
    return popup;
  }
  void tap(StoryPopup& p) {
    eng::Touch t(1, {240, 160}, 0);
    p.onTouchBegan(t);
  }

  fnd::RefPtr<VLUILayer> opener;
  int finished = 0;
};

TEST_F(Story, SentencesShowInTheirOrder) {
  auto p = show(1);
  ASSERT_TRUE(p->hasStory());
  ASSERT_EQ(p->sentences().size(), 3u);
  EXPECT_EQ(p->sentences()[0].sentenceID, 1);
  EXPECT_EQ(p->sentences()[1].sentenceID, 2);
  EXPECT_EQ(p->sentences()[2].sentenceID, 3);
  EXPECT_EQ(p->currentSentenceIndex(), 1);
  EXPECT_EQ(p->partString(), "a");
  EXPECT_FALSE(opener->isInputEnabled());
}

TEST_F(Story, WithoutAStoryTheOpenerGetsItsInputBackAndThePopupLeaves) {
  const std::pair<int, int> none[] = {{2, 0}, {9, 0}, {1, 2}};  // a row switched off, no rows, an unknown type
  for (auto [story, type] : none) {
    finished = 0;
    auto p = show(story, type);
    EXPECT_FALSE(p->hasStory()) << story << "/" << type;
    EXPECT_TRUE(opener->isInputEnabled()) << story << "/" << type;
    stepFrames(2);
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_EQ(finished, 1);
  }
}

TEST_F(Story, FortyCharactersAreTypedIn0_40sAndTapsCompleteThenMoveOn) {
  auto p = show(1);
  advance(0.1);
  EXPECT_FALSE(p->sentenceComplete());
  EXPECT_EQ(p->partString(), kForty.substr(0, 11));
  advance(0.28);  // 0.38 s
  EXPECT_FALSE(p->sentenceComplete());
  advance(0.02);  // 0.40 s
  EXPECT_TRUE(p->sentenceComplete());
  EXPECT_EQ(p->targetLabel()->string(), kForty);

  // Another run: a tap at 0.1 s shows the sentence whole, the next one shows the next sentence.
  auto q = show(1);
  advance(0.1);
  tap(*q);
  EXPECT_TRUE(q->sentenceComplete());
  EXPECT_EQ(q->targetLabel()->string(), kForty);
  tap(*q);
  EXPECT_EQ(q->currentSentenceIndex(), 2);
  EXPECT_EQ(q->partString(), "s");
}

// The moment the last character is typed the sentence is complete: a tap on a line shown whole
// always moves on, never spends itself on "showing" what is already there.
TEST_F(Story, ATapOnALineShownWholeMovesOn) {
  auto p = show(1);
  tap(*p);
  tap(*p);  // on to "second", typed at 60 frames a second: its last character comes with the 3rd frame
  ASSERT_EQ(p->partString(), "s");
  stepFrames(3);
  ASSERT_EQ(p->targetLabel()->string(), "second");
  EXPECT_TRUE(p->sentenceComplete());
  tap(*p);
  EXPECT_EQ(p->currentSentenceIndex(), 3);
  EXPECT_EQ(p->partString(), "t");
}

// A short line reads large, filling a good part of the text's box; a long one shrinks until it fits
// whole; each keeps the size of its whole sentence while it is typed.
TEST_F(Story, ASentenceIsTypedAtTheLargestSizeAtWhichItFitsWhole) {
  auto p = show(6);
  const float typing = p->targetLabel()->drawnFontSize();
  tap(*p);
  const eng::TextLabel& shortLine = *p->targetLabel();
  EXPECT_EQ(shortLine.drawnFontSize(), typing);
  EXPECT_GT(typing, 12);
  const eng::Size box = shortLine.contentSize();
  const eng::Rect ink = shortLine.inkBounds();
  EXPECT_GE(ink.size.width * ink.size.height, box.width * box.height / 3)
      << "the line covers " << ink.size.width << " x " << ink.size.height << " of " << box.width << " x " << box.height;

  auto q = show(7);
  const float longTyping = q->targetLabel()->drawnFontSize();
  tap(*q);
  EXPECT_EQ(q->targetLabel()->drawnFontSize(), longTyping);
  EXPECT_LT(longTyping, typing);
  EXPECT_FALSE(q->targetLabel()->textCut());
}

TEST_F(Story, SkipAsksOnceAndNoResumesTyping) {
  auto p = show(1);
  advance(0.05);
  p->skipButton();
  p->skipButton();
  int questions = 0;
  for (const auto& c : p->children()) questions += c->tag() == StoryPopup::kSkipQuestionTag;
  EXPECT_EQ(questions, 1);
  const int typed = p->stringCount();
  advance(0.1);
  EXPECT_EQ(p->stringCount(), typed) << "typing pauses while the question is open";
  auto* question = dynamic_cast<VLUIConfirmLayer*>(p->getChildByTag(StoryPopup::kSkipQuestionTag));
  ASSERT_NE(question, nullptr);
  question->pushCancel();
  stepFrames(1);
  advance(0.1);
  EXPECT_GT(p->stringCount(), typed);
  EXPECT_EQ(finished, 0);

  p->skipButton();
  question = dynamic_cast<VLUIConfirmLayer*>(p->getChildByTag(StoryPopup::kSkipQuestionTag));
  ASSERT_NE(question, nullptr);
  question->pushOk();
  stepFrames(2);
  EXPECT_EQ(p->parent(), nullptr);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(opener->isInputEnabled());
}

TEST_F(Story, FacesFollowTheSpeakers) {
  auto p = show(1);
  eng::Sprite* window = p->popupSprite();
  eng::Node* left = window->getChildByTag(StoryPopup::kLeftFaceTag);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(window->getChildByTag(StoryPopup::kRightFaceTag), nullptr);
  EXPECT_EQ(p->targetLabel()->position(), p->labelPositionLeft());
  // Only a right speaker after only a left one: the left face goes, the text moves right.
  tap(*p);
  tap(*p);
  EXPECT_EQ(window->getChildByTag(StoryPopup::kLeftFaceTag), nullptr);
  EXPECT_NE(window->getChildByTag(StoryPopup::kRightFaceTag), nullptr);
  EXPECT_EQ(p->targetLabel()->position(), p->labelPositionRight());
  // Neither speaker: only the left face would go; the right one stays.
  tap(*p);
  tap(*p);
  EXPECT_NE(window->getChildByTag(StoryPopup::kRightFaceTag), nullptr);

  // Both new: both faces, the text at the right position.
  auto both = show(3);
  EXPECT_NE(both->popupSprite()->getChildByTag(StoryPopup::kLeftFaceTag), nullptr);
  EXPECT_NE(both->popupSprite()->getChildByTag(StoryPopup::kRightFaceTag), nullptr);
  EXPECT_EQ(both->targetLabel()->position(), both->labelPositionRight());
}

// The right speaker leaves while the left one stays: the name and the text are the left one's,
// and each head lies inside the window.
TEST_F(Story, TheLeftSpeakerSpeaksAgainWhenTheRightOneLeaves) {
  std::string leftName, rightName;
  ASSERT_NE(VLUtil::faceImage(500, &leftName), nullptr);
  ASSERT_NE(VLUtil::faceImage(598, &rightName), nullptr);
  ASSERT_NE(leftName, rightName);
  auto p = show(5);
  eng::Sprite* window = p->popupSprite();
  EXPECT_EQ(p->nameLabel()->string(), rightName);
  eng::Node* right = window->getChildByTag(StoryPopup::kRightFaceTag);
  ASSERT_NE(right, nullptr);
  EXPECT_LE(right->boundingBox().maxX(), window->contentSize().width);
  EXPECT_GE(window->getChildByTag(StoryPopup::kLeftFaceTag)->boundingBox().minX(), 0);
  tap(*p);
  tap(*p);
  EXPECT_EQ(window->getChildByTag(StoryPopup::kRightFaceTag), nullptr);
  EXPECT_NE(window->getChildByTag(StoryPopup::kLeftFaceTag), nullptr);
  EXPECT_EQ(p->nameLabel()->string(), leftName);
  EXPECT_EQ(p->targetLabel()->position(), p->labelPositionLeft());
}

TEST_F(Story, ASentencesMusicPlaysAndTheLastTapEndsTheStoryOnce) {
  auto p = show(4);
  EXPECT_TRUE(eng::AudioEngine::shared().isBackgroundMusicPlaying());
  tap(*p);
  tap(*p);
  stepFrames(1);
  EXPECT_EQ(p->parent(), nullptr);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(opener->isInputEnabled());
  tap(*p);
  EXPECT_EQ(finished, 1);
}

}  // namespace
