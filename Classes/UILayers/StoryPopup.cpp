#include "UILayers/StoryPopup.h"

#include <algorithm>
#include <cmath>

#include "Data/DataTableSource.h"
#include "Data/UserLanguage.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/SpriteFrame.h"
#include "engine/TextLayout.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "tessaly/NetworkClass.h"

namespace {

const eng::Color3B kBlack{0, 0, 0};
constexpr const char* kTypingKey = "StoryPopup.updateString";
// The sentence's type: the largest size at which the whole sentence fits its box, between these.
constexpr float kSmallestText = 12, kLargestText = 17;

// The text's box on a dialogue window of size `window`: it ends below the speaker's name (drawn
// at 0.7 of the window's height), so the two never overlap.
eng::Size textBoxOf(eng::Size window) { return {window.width * 0.51f, window.height * 0.6f}; }

std::string restoreLineBreaks(std::string text) {
  for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) text.replace(at, 2, "\n");
  return text;
}

DataTableSource* tables() { return VLUtil::sharedPlist(); }

}  // namespace

std::vector<StorySentence> StoryPopup::readStory(int storyID, int type) {
  const char* table = nullptr;
  const char* key = nullptr;
  if (type == int(StoryType::Tutorial)) table = "TutorialMirel", key = "story_id";
  else if (type == int(StoryType::BakeStory)) table = "BakeStory", key = "market_id";
  else return {};
  DataTableSource* source = tables();
  if (!source) return {};
  User* user = VLUtil::sharedUser();
  const std::string prefix = user && user->language() ? user->language()->prefix() : "en";
  const std::string textKey = "sentence1_" + prefix;
  std::vector<StorySentence> out;
  for (const fnd::Value& row : source->getPlistArray(table)) {
    if (row.get(key).intValue() != storyID) continue;
    // One row switched off switches the whole story off.
    if (row.get("sell_flag").intValue() == 0) return {};
    StorySentence s;
    s.sentenceID = row.get("orders").intValue();
    s.fullString = eng::text::decodeUTF8(restoreLineBreaks(row.get(textKey).stringValue()));
    s.leftCharacter = row.get("left_character").intValue();
    s.rightCharacter = row.get("right_character").intValue();
    s.backGround = row.get("background1_filename").stringValue();
    s.bgmFile = row.get("bgm_filename").stringValue();
    out.push_back(std::move(s));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const StorySentence& a, const StorySentence& b) { return a.sentenceID < b.sentenceID; });
  return out;
}

fnd::RefPtr<StoryPopup> StoryPopup::layerWithLayer(VLUILayer* opener, int storyID, int type) {
  auto p = fnd::makeRef<StoryPopup>();
  p->initWithLayer(opener, storyID, type);
  return p;
}

StoryPopup::~StoryPopup() = default;

bool StoryPopup::initWithLayer(VLUILayer* opener, int storyID, int type) {
  if (!VLUILayer::init()) return false;
  storyID_ = storyID;
  openOver(opener);
  setTouchEnabled(true);
  eng::FrameCache::shared().addSpriteFramesWithFile("mirel_head_01.plist", "mirel_head_01.pvr.ccz");
  sentences_ = readStory(storyID, type);
  hasStory_ = !sentences_.empty();
  if (!hasStory_) {
    // Nothing to tell: the opener is not left without input.
    fnd::logInfo("story", "no story ", storyID, " of type ", type);
    setIsInputEnabled(false);
    restoreOpenerInput();
    return true;
  }
  buildWindow();
  schedule(kTypingKey, [this](float dt) { updateString(dt); }, kTypingInterval);
  nextSentence();
  return true;
}

void StoryPopup::onEnter() {
  VLUILayer::onEnter();
  // Added without a story: leave at once, so the finish callback tells the caller it is over.
  if (!hasStory_ && !ended_) {
    ended_ = true;
    scheduleOnce("StoryPopup.leave", [this](float) { removeFromParentAndCleanup(true); }, 0);
  }
}

void StoryPopup::buildWindow() {
  const eng::Size win = VLUtil::winSize();
  popupSprite_ = VLUtil::ccSpriteDirectWithFile("dialogue_window.png");
  popupSprite_->setAnchorPoint({0.5f, 0});
  popupSprite_->setPosition({win.width / 2, 0});
  addChild(popupSprite_, 5, kWindowTag);
  const eng::Size s = popupSprite_->contentSize();
  labelPositionLeft_ = {s.width * 0.59f, s.height * 0.33f};
  labelPositionRight_ = {s.width * 0.42f, s.height * 0.33f};
  targetLabel_ = eng::TextLabel::create("", textBoxOf(s), eng::HAlign::Left, eng::VAlign::Top, VLUtil::defaultFontName(),
                                        kSmallestText);
  targetLabel_->setColor(kBlack);
  targetLabel_->setAnchorPoint({0.5f, 0.5f});
  targetLabel_->setPosition(labelPositionLeft_);
  popupSprite_->addChild(targetLabel_, 50);
  nameLabel_ = eng::TextLabel::create("", {280, 30}, eng::HAlign::Left, eng::VAlign::Center, VLUtil::defaultFontName(), 12);
  nameLabel_->setColor(kBlack);
  popupSprite_->addChild(nameLabel_, 50);

  auto normal = VLUtil::ccSpriteDirectWithFile("skip_button.png");
  auto pressed = VLUtil::ccSpriteDirectWithFile("skip_button.png");
  pressed->setScale(1.1f);
  pressed->setPosition({-2, -2});
  auto skip = eng::ImageMenuItem::create(normal.get(), pressed.get(), [this](eng::MenuItem*) { skipButton(); });
  skip->setAnchorPoint({1, 1});
  skip->setPosition({win.width - 2, win.height - 2});
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  menu->addChild(skip);
  addChild(menu, kSkipMenuZ);
}

std::string StoryPopup::partString() const {
  const size_t n = size_t(std::clamp(stringCount_, 0, int(fullString_.size())));
  return eng::text::encodeUTF8(std::u32string_view(fullString_).substr(0, n));
}

void StoryPopup::showPart() {
  if (targetLabel_) targetLabel_->setString(partString());
}

void StoryPopup::nextSentence() {
  if (currentSentenceIndex_ >= int(sentences_.size())) {
    if (ended_) return;
    ended_ = true;
    unscheduleAllSelectors();
    setIsInputEnabled(false);
    setTouchEnabled(false);
    removeFromParentAndCleanup(true);
    eng::AudioEngine::shared().playEffect("button_tap1.caf");
    return;
  }
  const StorySentence& s = sentences_[size_t(currentSentenceIndex_++)];
  const eng::Size win = VLUtil::winSize();
  if (!s.backGround.empty()) {
    removeChildByTag(kBackgroundTag);
    if (auto pic = VLUtil::ccSpriteWithFile(s.backGround)) {
      pic->setPosition({win.width / 2, win.height / 2});
      if (!VLUtil::isPad() && !eng::Director::shared().isRetina() && pic->contentSize().height > 0)
        pic->setScale(win.height / pic->contentSize().height);
      addChild(pic, 1, kBackgroundTag);
    }
    if (!getChildByTag(kShadeTag))
      addChild(eng::ColorLayer::create(VLUtil::isPad() ? eng::Color4B{0, 0, 0, 135} : eng::Color4B{0, 0, 0, 255}), 0,
               kShadeTag);
  }
  // Faces: a speaker who stays keeps face, name and text position.
  const eng::Size w = popupSprite_->contentSize();
  if (s.leftCharacter != 0) {
    if (s.rightCharacter == 0) popupSprite_->removeChildByTag(kRightFaceTag);
    // The right speaker leaves while the left one stays: the name and the text are the left
    // speaker's again (the window shows no one else).
    if (s.rightCharacter == 0 && previousRight_ != 0 && s.leftCharacter == previousLeft_ &&
        popupSprite_->getChildByTag(kLeftFaceTag)) {
      targetLabel_->setPosition(labelPositionLeft_);
      nameLabel_->setString(leftName_);
      nameLabel_->setPosition({w.width * 0.61f, w.height * 0.7f});
    }
    if (s.leftCharacter != previousLeft_) {
      popupSprite_->removeChildByTag(kLeftFaceTag);
      std::string name;
      if (auto face = VLUtil::faceImage(s.leftCharacter, &name)) {
        targetLabel_->setPosition(labelPositionLeft_);
        face->setAnchorPoint({0, 0});
        face->setPosition({0, 0});
        popupSprite_->addChild(face, 10, kLeftFaceTag);
        leftName_ = name;
        nameLabel_->setString(name);
        nameLabel_->setPosition({w.width * 0.61f, w.height * 0.7f});
      }
    }
  } else {
    popupSprite_->removeChildByTag(kLeftFaceTag);
  }
  if (s.rightCharacter != 0 && s.rightCharacter != previousRight_) {
    popupSprite_->removeChildByTag(kRightFaceTag);
    std::string name;
    if (auto face = VLUtil::faceImage(s.rightCharacter, &name)) {
      targetLabel_->setPosition(labelPositionRight_);
      // The head's right edge on the window's: the window spans the screen, so further out the
      // head would be cut by the screen's edge.
      face->setAnchorPoint({1, 0});
      face->setPosition({w.width, 0});
      popupSprite_->addChild(face, 10, kRightFaceTag);
      nameLabel_->setString(name);
      nameLabel_->setPosition({w.width * 0.44f, w.height * 0.7f});
    }
  }
  if (!s.bgmFile.empty()) eng::AudioEngine::shared().playBackgroundMusic(s.bgmFile, true);
  fullString_ = s.fullString;
  // A short line reads large instead of leaving most of the box empty, a long one shrinks to fit;
  // the size is the whole sentence's, so it holds while the sentence is typed.
  targetLabel_->setFontSize(kLargestText);
  targetLabel_->fitInto(textBoxOf(w), kSmallestText);
  targetLabel_->setString(eng::text::encodeUTF8(fullString_));
  const float size = targetLabel_->drawnFontSize();
  targetLabel_->setFontSize(size);
  targetLabel_->fitInto(textBoxOf(w), size);
  stringCount_ = fullString_.empty() ? 0 : 1;
  typingCarry_ = 0;
  lastTick_ = fnd::Clock::shared().monotonic();
  showPart();
  previousLeft_ = s.leftCharacter;
  previousRight_ = s.rightCharacter;
}

void StoryPopup::updateString(float) {
  // One character every 0.01 s of the program's clock since the sentence was shown, also when a
  // frame is longer than that; time with the input off (the skip question) does not count.
  const double now = fnd::Clock::shared().monotonic();
  const double elapsed = now - lastTick_;
  lastTick_ = now;
  if (!isInputEnabled() || !targetLabel_) return;
  typingCarry_ += elapsed;
  const int steps = int(std::floor(typingCarry_ / kTypingInterval + 1e-6));
  if (steps <= 0) return;
  typingCarry_ -= double(steps) * kTypingInterval;
  const int before = stringCount_;
  stringCount_ = std::min(stringCount_ + steps, int(fullString_.size()) + 1);
  if (std::min(before, int(fullString_.size())) != std::min(stringCount_, int(fullString_.size()))) showPart();
}

bool StoryPopup::onTouchBegan(eng::Touch&) {
  if (getChildByTag(kSkipQuestionTag) || !hasStory_ || ended_) return true;
  if (sentenceComplete()) {
    nextSentence();
  } else {
    stringCount_ = int(fullString_.size()) + 1;
    showPart();
  }
  return true;
}

void StoryPopup::skipButton() {
  if (getChildByTag(kSkipQuestionTag) || ended_) return;
  if (NetworkClass* n = VLUtil::sharedNetWork()) n->tutorialEvent("st_skipped_" + std::to_string(storyID_));
  eng::AudioEngine::shared().playEffect("toss.caf");
  auto question = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("story01"), fnd::localized("story02"));
  question->setIsYesNoLabel(true);
  question->setSwapOkCancelPosition(true);
  question->setOkCancelCallback(VLSelector(this, &StoryPopup::skipStory), VLSelector());
  setIsInputEnabled(false);
  addChild(question, kSkipQuestionZ, kSkipQuestionTag);
}

void StoryPopup::skipStory() {
  if (ended_) return;
  ended_ = true;
  eng::AudioEngine::shared().playEffect("button_tap1.caf");
  unscheduleAllSelectors();
  removeFromParentAndCleanup(true);
}

void StoryPopup::onExit() {
  restoreOpenerInput();
  VLUILayer::onExit();
}
