// The farm status menu: the characters a name refuses, the 142-point width limit measured in the
// player's font, the return key, a completed rename (the name, the rename quest, the farm's
// status window), the way back to the title with its music fade, the world map's flags, the
// rating prompt and the rows that hand over to the picture book and the gallery.
#include <algorithm>
#include <functional>
#include <regex>
#include <string>

#include "Data/UserData.h"
#include "ProgressionFixture.h"
#include "TestGameContext.h"
#include "UILayers/RatingPopup.h"
#include "UILayers/VLUIReNameLayer.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/TextLabel.h"
#include "services/Application.h"
#include "foundation/Bundle.h"
#include "foundation/Settings.h"
#include "ui/View.h"
#include "Util/VLUtil.h"

namespace {

using progression::ProgressionFixture;

TEST(StatusMenuNames, ForbiddenAndControlCharactersAreRefused) {
  for (const char* bad : {"@", "\xc3\xa5", "\xc3\x85", "a+b", "x/y", "<", "{", "#", "%", "^", "*", "=", "_", "\\", "|",
                          "~", "$", "\"", "'", "&", ",", ";", "?", ":", "[", "]", "a\nb", "\t", "\x7f", "\xc2\x85"})
    EXPECT_FALSE(VLUIReNameLayer::validString(bad)) << bad;
  for (const char* good : {"", "Mirel farm", "   ", "\xe3\x81\xbf\xe3\x82\x8c\xe3\x82\x8b", "A-1!", "(ok)."})
    EXPECT_TRUE(VLUIReNameLayer::validString(good)) << good;
}

class StatusMenu : public ProgressionFixture {
 protected:
  void SetUp() override {
    ProgressionFixture::SetUp();
    testsupport::gameContext().usageSink = [this](std::string_view e) { logs.emplace_back(e); };
    finishOpening();
    queue().removeAllEvents();
    farm->setHandlingEvent(nullptr);
    farm->setIsInputEnabled(true);
  }
  void TearDown() override {
    ui::EngineHostView::shared().reset();
    ProgressionFixture::TearDown();
  }
  VLUIReNameLayer* open() {
    farm->pushStatusBar();
    stepFrames(1);
    return dynamic_cast<VLUIReNameLayer*>(farm->getChildByTag(60));
  }
  ui::TextField* rename(VLUIReNameLayer* menu) {
    menu->createRenamePopup();
    return menu->myText();
  }
  bool logged(const std::string& e) const { return std::find(logs.begin(), logs.end(), e) != logs.end(); }
  std::vector<std::string> logs;
};

// The four bars' names read in one type: the longest ("Name your farm") sets the size of all.
TEST_F(StatusMenu, TheBarsNamesShareOneTypeSize) {
  VLUIReNameLayer* menu = open();
  ASSERT_NE(menu, nullptr);
  std::vector<float> sizes;
  std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
    if (auto* l = dynamic_cast<eng::TextLabel*>(n)) {
      for (const char* key : {"menu1text2", "menu1text3", "menu1text5", "menu1text7"})
        if (l->string() == fnd::localized(key) && l->zOrder() == 102) sizes.push_back(l->drawnFontSize());
    }
    for (const auto& c : n->children()) walk(c.get());
  };
  walk(menu);
  ASSERT_EQ(sizes.size(), 4u);
  for (float size : sizes) EXPECT_FLOAT_EQ(size, sizes.front());
}

TEST_F(StatusMenu, TypingRefusesForbiddenCharactersAndWidthsOf142PointsOrMore) {
  VLUIReNameLayer* menu = open();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(farm->isInputEnabled());
  ui::TextField* field = rename(menu);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), data().farmName());
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(logged("f_rename"));
  EXPECT_FALSE(menu->isInputEnabled());

  field->setText("Farm");
  for (const char* bad : {"@", "\xc3\xa5"}) {
    field->insertText(bad);
    EXPECT_EQ(field->text(), "Farm") << bad;
  }
  // Letters go in while the name stays narrower than 142 points in the player's font at 20 pt.
  for (int i = 0; i < 40; ++i) field->insertText("W");
  const std::string full = field->text();
  EXPECT_GT(full.size(), 4u);
  EXPECT_LT(VLUIReNameLayer::textWidth(full), 142);
  EXPECT_GE(VLUIReNameLayer::textWidth(full + "W"), 142);
  EXPECT_GT(VLUIReNameLayer::textWidth(full), 100) << "measured with a real font";
  // Deleting stays possible.
  field->deleteBackward();
  EXPECT_EQ(field->text(), full.substr(0, full.size() - 1));
}

// The popup's hint says how many letters a farm name holds; in Japanese, Chinese and Korean, whose
// letters are all as wide, that many go into the name field (English letters differ in width,
// and its hint says "about").
TEST_F(StatusMenu, AsManyLettersAsTheHintNamesGoIntoTheNameInJapaneseChineseAndKorean) {
  VLUIReNameLayer* menu = open();
  ASSERT_NE(menu, nullptr);
  ui::TextField* field = rename(menu);
  ASSERT_NE(field, nullptr);
  for (const auto& [language, letter] : {std::pair{"ja", "\xe3\x81\x82"}, {"zh", "\xe5\xad\x97"}, {"ko", "\xea\xb0\x80"}}) {
    SCOPED_TRACE(language);
    fnd::Bundle::main().setLanguage(language);
    const std::string hint = fnd::localized("menu1text2_limit");
    std::smatch count;
    ASSERT_TRUE(std::regex_search(hint, count, std::regex("[0-9]+"))) << hint;
    const int letters = std::stoi(count.str());
    field->setText("");
    std::string name;
    for (int i = 0; i < letters; ++i) {
      field->insertText(letter);
      name += letter;
    }
    EXPECT_EQ(field->text(), name) << hint;
  }
  fnd::Bundle::main().setLanguage("en");
}

TEST_F(StatusMenu, TheReturnKeyRefusesAnEmptyNameAndARenameCountsItsQuestOnce) {
  fnd::Dict q;
  q.set("id", 5);
  q.set("quest_type", 17);
  q.set("sd_id", 0);
  q.set("required_number", 3);
  q.set("slot2_number_now", 0);
  q.set("sell_flag", 1);
  data().questUnlock().clear();
  data().questUnlock().push_back(fnd::Value(std::move(q)));
  VLUIReNameLayer* menu = open();
  ASSERT_NE(menu, nullptr);
  ui::TextField* field = rename(menu);
  ASSERT_NE(field, nullptr);
  field->setText("");
  field->returnKey();
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(farm->getChildByTag(60), menu);

  field->setText("   ");
  field->returnKey();
  stepFrames(2);
  EXPECT_EQ(data().farmName(), "   ");
  EXPECT_EQ(farm->getChildByTag(60), nullptr) << "a finished rename closes the menu";
  EXPECT_EQ(data().questUnlock()[0].get("slot2_number_now").intValue(), 1);
  EXPECT_TRUE(farm->isInputEnabled());
  eng::Node* window = farm->statusWindow();
  ASSERT_NE(window, nullptr);
  auto* name = dynamic_cast<eng::TextLabel*>(window->getChildByTag(VLTileBaseClass::kStatusFarmNameTag));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->string(), "   ");
}

TEST_F(StatusMenu, BackToTitleFadesTheMusicOver20StepsThenFadesThroughWhite) {
  fnd::RefPtr<eng::Scene> title = eng::Scene::create();
  VLUIReNameLayer::setTitleSceneMaker([title] { return title; });
  eng::AudioEngine& audio = eng::AudioEngine::shared();
  audio.playBackgroundMusic("main_theme.mp3");
  audio.setBackgroundMusicVolume(0.5f);
  VLUIReNameLayer* menu = open();
  ASSERT_NE(menu, nullptr);
  menu->startBackToTitle();
  stepFrames(1);  // actions and timers start with the next frame
  advance(0.75);
  eng::ColorLayer* white = nullptr;
  for (const auto& c : menu->children())
    if (auto* l = dynamic_cast<eng::ColorLayer*>(c.get()); l && c->zOrder() == VLUIReNameLayer::kWhiteLayerZ) white = l;
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->opacity(), 255);
  advance(0.15);
  EXPECT_GT(audio.backgroundMusicVolume(), 0.01f) << "still fading after 0.9 s";
  advance(0.1);  // 20 steps of 0.05 s
  EXPECT_NEAR(audio.backgroundMusicVolume(), 0, 1e-4);
  EXPECT_NE(eng::Director::shared().runningScene(), title.get());
  advance(0.1 + 1.4 + 0.1);
  EXPECT_EQ(eng::Director::shared().runningScene(), title.get());
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

TEST_F(StatusMenu, WithTheSoundOffTheTitleFollowsAtTheFirstStep) {
  fnd::RefPtr<eng::Scene> title = eng::Scene::create();
  VLUIReNameLayer::setTitleSceneMaker([title] { return title; });
  data().setSoundOFF(true);
  eng::AudioEngine::shared().playBackgroundMusic("main_theme.mp3");
  VLUIReNameLayer* menu = open();
  ASSERT_NE(menu, nullptr);
  menu->startBackToTitle();
  advance(0.1);
  EXPECT_FALSE(eng::AudioEngine::shared().isBackgroundMusicPlaying());
  advance(1.5);
  EXPECT_EQ(eng::Director::shared().runningScene(), title.get());
}

TEST_F(StatusMenu, TheWorldMapSetsItsFlagsAndWithoutAMapTheMenuCloses) {
  data().setNewIconFlags(1);
  VLUIReNameLayer* menu = open();
  ASSERT_NE(menu, nullptr);
  menu->startMap();
  stepFrames(1);
  EXPECT_EQ(data().newIconFlags(), 3);
  EXPECT_TRUE(data().map_button_tap());
  EXPECT_TRUE(logged("f_map"));
  EXPECT_EQ(farm->getChildByTag(60), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
}

TEST_F(StatusMenu, RatingPromptDeclinedGivesTheMenuItsInputBack) {
  VLUIReNameLayer* menu = open();
  ASSERT_NE(menu, nullptr);
  menu->ratingCallback();
  EXPECT_FALSE(menu->isInputEnabled());
  RatingPopup* rating = childOf<RatingPopup>(menu);
  ASSERT_NE(rating, nullptr);
  rating->pushNO();
  advance(0.5);
  EXPECT_EQ(childOf<RatingPopup>(menu), nullptr);
  EXPECT_TRUE(menu->isInputEnabled());
  EXPECT_FALSE(data().ratingDone());

  const size_t opened = svc::Application::shared().openURLRequests().size();
  menu->appStoreCallback();
  ASSERT_EQ(svc::Application::shared().openURLRequests().size(), opened + 1);
  EXPECT_EQ(svc::Application::shared().openURLRequests().back(), fnd::Settings::shared().string("maker_apps_page"));
}

TEST_F(StatusMenu, PictureBookClosesWithoutTheHudRebuildAndCharactersWithIt) {
  VLUIReNameLayer* menu = open();
  ASSERT_NE(menu, nullptr);
  shoot("progression_status_menu.png");
  EXPECT_TRUE(menu->hasCallback());
  menu->startOutfit();
  stepFrames(1);
  EXPECT_EQ(farm->getChildByTag(60), nullptr);
  EXPECT_TRUE(logged("openbook"));

  farm->setIsInputEnabled(true);
  menu = open();
  ASSERT_NE(menu, nullptr);
  menu->startChara();
  stepFrames(1);
  EXPECT_EQ(farm->getChildByTag(60), nullptr);
}

}  // namespace
