#pragma once
// StoryPopup: a short dialogue read from a data table (StoryType::Tutorial: the "TutorialMirel"
// rows of a story id; StoryType::BakeStory: the "BakeStory" rows of a market id), one sentence
// after the other in the dialogue window at the bottom of the screen, each typed one character
// every 0.01 s, with the faces and names of up to two speakers, an optional full-screen picture
// and an optional background music per sentence. A tap completes the sentence being typed, the
// next tap shows the next one; the skip button ends the dialogue after a yes/no question.
//
// A popup with no story (an unknown type, no row, or a row switched off) builds nothing and gives
// its opener the input back at once; added to a scene anyway, it removes itself on the next frame,
// so its finish callback runs and no caller is left waiting. After the last sentence (or Yes to
// the skip question) it removes itself: the opener's input comes back, then the finish callback
// runs once.
//
// "Characters" are Unicode code points, so a sentence is never cut inside a character.
// Main thread only.

#include <string>
#include <vector>

#include "UILayers/VLUILayer.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"

enum class StoryType { Tutorial = 0, BakeStory = 1 };

struct StorySentence {
  int sentenceID = 0;
  std::u32string fullString;
  int leftCharacter = 0, rightCharacter = 0;
  std::string backGround, bgmFile;  // "" for none
};

class StoryPopup : public VLUILayer {
 public:
  static constexpr int kWindowTag = 25, kBackgroundTag = 30, kShadeTag = 35, kLeftFaceTag = 11, kRightFaceTag = 12;
  static constexpr int kSkipQuestionTag = 1269, kSkipQuestionZ = 1000, kSkipMenuZ = 999;
  static constexpr float kTypingInterval = 0.01f;

  static fnd::RefPtr<StoryPopup> layerWithLayer(VLUILayer* opener, int storyID, int type);
  bool initWithLayer(VLUILayer* opener, int storyID, int type);
  ~StoryPopup() override;

  // The sentences of a story, in order; empty when there is no story to show.
  static std::vector<StorySentence> readStory(int storyID, int type);

  bool hasStory() const { return hasStory_; }
  void nextSentence();
  void updateString(float dt);
  void skipButton();
  void skipStory();

  bool onTouchBegan(eng::Touch&) override;
  void registerWithTouchDispatcher() override { registerTargeted(touchPriority(), true); }
  void onEnter() override;
  void onExit() override;
  const char* kindName() const override { return "StoryPopup"; }

  // For tests.
  int storyID() const { return storyID_; }
  const std::vector<StorySentence>& sentences() const { return sentences_; }
  int currentSentenceIndex() const { return currentSentenceIndex_; }
  int stringCount() const { return stringCount_; }
  std::string partString() const;
  // Complete as soon as the whole sentence is shown, so a tap on a line shown whole moves on.
  bool sentenceComplete() const { return stringCount_ >= int(fullString_.size()); }
  eng::TextLabel* targetLabel() const { return targetLabel_.get(); }
  eng::TextLabel* nameLabel() const { return nameLabel_.get(); }
  eng::Sprite* popupSprite() const { return popupSprite_.get(); }
  eng::Vec2 labelPositionLeft() const { return labelPositionLeft_; }
  eng::Vec2 labelPositionRight() const { return labelPositionRight_; }

 private:
  void buildWindow();
  void showPart();
  int storyID_ = 0;
  bool hasStory_ = false;
  bool ended_ = false;
  std::vector<StorySentence> sentences_;
  int currentSentenceIndex_ = 0;
  std::u32string fullString_;
  int stringCount_ = 0;
  double typingCarry_ = 0, lastTick_ = 0;
  int previousLeft_ = 0, previousRight_ = 0;
  std::string leftName_;  // the left speaker's name, for when the right one leaves
  fnd::RefPtr<eng::TextLabel> targetLabel_, nameLabel_;
  fnd::RefPtr<eng::Sprite> popupSprite_;
  eng::Vec2 labelPositionLeft_, labelPositionRight_;
};
