// What a player reads, screen by screen, in the built game at both phone widths: one row per
// screen says how a player reaches it (taps on the HUD's buttons found in a dump of the farm, or
// the tutorial's steps) and which labels belong in which plaque, button or frame; each screen's
// dump must show no label whose drawn glyphs overlap another's, leave the screen, are cut by their
// own box or leave their plaque. The pictures and dumps are kept under build/screenshots/layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Data/TileData.h"
#include "Data/UserData.h"
#include "EventServer.h"
#include "GameRun.h"
#include "PhoneWidths.h"
#include "LayoutCheck.h"
#include "TestSupport.h"
#include "TutorialScript.h"
#include "UILayers/VLLevelUpLayer.h"

namespace {

namespace fs = std::filesystem;
using e2e::Belongs;
using e2e::GameRun;

using e2e::centredTaps;
using e2e::Device;
constexpr const auto& kDevices = e2e::kPhoneDevices;

// HUD buttons and windows, by tag.
constexpr int kStatusWindowTag = 555, kQuestButtonTag = 21, kMarketButtonTag = 24, kRouletteButtonTag = 71,
              kJewelButtonTag = 32, kMiniGameButtonTag = 53;
// A confirmation's two buttons.
constexpr int kYesTag = 12, kNoTag = 13;

// A screen reached from the farm: the HUD button tapped first (found by its tag in the farm's
// dump at that width), then the script lines that follow it. Their taps are points of the
// narrower phone; a "tapc" (a "dragc") is a tap (a drag) on a window centred on the screen (moved
// by half the extra width on a wider one), a "tapr" one on a button kept at the screen's right edge (moved by all of
// it). A screen that needs its own player (a popup the farm opens by itself) names the save's
// extra fields and the game's extra arguments (its clock). A screen opened from something on the
// farm names the tiles put there; the first of them is tapped in place of a HUD button.
struct FarmScreen {
  const char* name;
  int hudButton;  // -1: none, the farm itself
  const char* then;
  const char* root;  // the window's kind ("" for the whole scene)
  std::vector<Belongs> boxes;
  const char* save = "";
  const char* arguments = "";
  std::vector<GameRun::Tile> tiles = {};
  void (*edit)(UserData&) = nullptr;  // what the save holds beyond its "--set" fields
  const char* language = "en";        // the language the game shows
};

// The mini-game rows' player: nine of a cake, a pastry and a sweet to throw.
constexpr const char* kMiniGameStock =
    " --set Gold=500 --set 'foodPossession={\"101\":9,\"201\":9,\"301\":9}' --set 'marketUnlock={\"101\":true,\"201\":true,\"301\":true}'"
    " --set 'charaUnlockStatus={\"501\":1,\"502\":1,\"503\":1}'";

// The farm save of the window rows: level 5, coins and jewels to spend.
constexpr const char* kFarmFields = " --set Gold=5000 --set Jewel=50";

// The four pieces of a found market (the farm's first), and a player who sold there before.
const std::vector<GameRun::Tile> kMarket = {{1, 24, 42, 40, 0}, {1, 24, 40, 40, 1}, {1, 24, 40, 38, 2}, {1, 24, 42, 38, 3}};
constexpr const char* kBakeSaleSave =
    " --set bakeSaleTutorialFinished=1 --set 'foodPossession={\"101\":5,\"102\":0,\"103\":12}'"
    " --set 'marketUnlock={\"101\":true,\"102\":true,\"103\":true}'";

// A running sale of three market items at 30% off, from the game's start to a day later; the
// newest sale of the game's table is taken before (so the farm does not replace it).
constexpr const char* kSaleSave = " --set saleDate=2026-12-21T00:00:00Z";
void runningSale(UserData& record) {
  const fnd::Date start = fnd::Date::fromUnix(1370077500);
  fnd::Dict sale;
  sale.set("updated_at", fnd::Value(start - 3600));
  sale.set("finish", fnd::Value(start + 86400));
  sale.set("sale_type", fnd::Value(2));
  sale.set("sale_percentage", fnd::Value(300));
  for (auto [key, id] : {std::pair{"sale_id1", 403}, {"sale_id2", 406}, {"sale_id3", 416}}) sale.set(key, fnd::Value(id));
  record.saleInfo().clear();
  record.saleInfo().push_back(fnd::Value(sale));
}

// The bean pot and two cake fields at level 10 and 20.
const std::vector<GameRun::Tile> kPotAndCakes = {{404, 10, 42, 40}, {102, 17, 36, 36, 10}, {103, 17, 38, 36, 20}};

const FarmScreen kFarmScreens[] = {
    {"farm_hud", -1, "", "Node#80", {{"My Farm", "ImageMenuItem", kStatusWindowTag, ""}, {"1/25", "ImageMenuItem", kStatusWindowTag, ""}}},
    {"status_menu", kStatusWindowTag, "wait 1\n", "VLUIReNameLayer", {}},
    // The farm's name typed in the status menu's popup, with the line that says how long it may be.
    {"rename_popup", kStatusWindowTag, "wait 1\ntapc 182 80\nwait 1\n", "VLUIReNameLayer",
     {{"A farm name fits", "", -1, "crop_status.png"}}},
    // The picture book's chapters, from the status menu's book, and the refusal of a closed one (IV).
    {"picture_book", kStatusWindowTag, "wait 1\ntapc 240 250\nwait 1.5\n", "VLUIBookSelectionLayer", {}},
    {"picture_book_closed", kStatusWindowTag, "wait 1\ntapc 240 250\nwait 1.5\ntapc 272 180\nwait 1\n", "VLUIConfirmLayer",
     {{"Grow a few more levels", "", -1, "notification_menu.png"}}},
    {"quest_list", kQuestButtonTag, "wait 1.5\n", "VLUIQuestLayer", {}},
    {"market", kMarketButtonTag, "wait 1.5\n", "VLUImarketLayer", {}},
    {"market_decorations", kMarketButtonTag, "wait 1.5\ntapc 268 238\nwait 1\n", "VLUImarketLayer", {}},
    // The decorations tab's "What do special decorations do?" page over the market: its close button
    // stands clear of the market's.
    {"market_function_page", kMarketButtonTag, "wait 1.5\ntapc 268 238\nwait 1\ntapc 240 36\nwait 2\n", "", {}},
    {"market_nature", kMarketButtonTag, "wait 1.5\ntapc 392 238\nwait 1\n", "VLUImarketLayer", {}},
    {"flying_friends", kMarketButtonTag, "wait 1.5\ntapc 372 36\nwait 1.5\n", "VLUIFlyingDecoInventoryLayer", {}},
    {"basket_shop", kMarketButtonTag, "wait 1.5\ntap 34 31\nwait 1.5\n", "VLUIBasketLayer", {}},
    {"hud_buttons", -1, "", "Menu#76", {}},
    {"first_purchase", kJewelButtonTag, "wait 1.5\n", "VLFirstPaidSaleLayer", {{"A shining gift", "", -1, "notification_menu2.png"}}},
    {"jewel_shop", kJewelButtonTag, "wait 1.5\ntapc 240 80\nwait 1\n", "VLUIjewelLayer", {}},
    // Its cards dragged to the last, which must then stand whole.
    {"jewel_shop_scrolled", kJewelButtonTag, "wait 1.5\ntapc 240 80\nwait 1\ndragc 400 130 100 130 20\nwait 2\n",
     "VLUIjewelLayer", {}},
    {"roulette_hub", kRouletteButtonTag, "wait 1.5\n", "VLUIRouletteLayer", {}},
    {"premium_roulette", kRouletteButtonTag, "wait 1.5\ntapc 240 165\nwait 12\n", "VLUIPremiumRouletteBoardLayer", {}},
    {"gallery", kStatusWindowTag, "wait 1\ntapc 336 180\nwait 1.5\n", "CharacterGallaryScene", {}},
    {"rating_popup", kStatusWindowTag, "wait 1\ntapr 458 18\nwait 1\n", "RatingPopup", {}},
    // The mini-game's button before a market is found: the dialog says what opens it.
    {"minigame_locked", kMiniGameButtonTag, "wait 1\n", "VLUIConfirmLayer", {{"Buy land until you find a market", "", -1, "notification_menu.png"}}},
    {"world_map", kStatusWindowTag, "wait 1\ntapc 144 180\nwait 2\n", "WorldMapScene", {}},
    // A snack-toss round from the command line, its result when the clock runs out, and its card.
    {"minigame_start", -1, "", "VLUIConfirmLayer", {}, kMiniGameStock, "--minigame 0"},
    {"minigame_round", -1, "tapc 240 110\nwait 1\n", "VivavIzazid", {}, kMiniGameStock, "--minigame 0"},
    {"minigame_result", -1, "tapc 240 110\nwait 31\n", "GameOver", {}, kMiniGameStock, "--minigame 0"},
    // From the result's card, replay, the first stage and its go arrow: the food selection.
    {"minigame_foods", -1, "tapc 240 110\nwait 31\ntapr 456 24\nwait 1\ntapc 232 72\nwait 1\ntapc 240 211\nwait 2\ntapc 67 190\nwait 1\ntapc 414 58\nwait 1\n",
     "FoodAmmoSelection", {{"Cakes", "", -1, "tab_red.png"}, {"Sweets", "", -1, "tab_purple.png"}, {"Pastries", "", -1, "tab_black.png"}},
     kMiniGameStock, "--minigame 0"},
    {"minigame_card", -1, "tapc 240 110\nwait 31\ntapr 456 24\nwait 1.5\n", "GameOver",
     {{"Snacks back", "ImageMenuItem", -1, ""}}, kMiniGameStock, "--minigame 0"},
    // A paid paper toss under way: the wind's arrow and its strength beside it.
    {"paper_toss", -1, "tapc 240 110\nwait 1\n", "PaperToss", {}, kMiniGameStock, "--minigame 5"},
    // The farm's own offer to a player who never paid, a week after the first start.
    {"first_purchase_offer", -1, "wait 3\n", "VLFirstPaidSaleLayer", {},
     " --set StartTime=2013-05-31T09:00:00Z --set lastFirstPaidSaleDate=2013-05-01T00:00:00Z"},
    // Decorations' windows: a coin decoration half through its hour, one with no period, a character.
    {"deco_window", -1, "wait 1\n", "VLUIInfoWindow", {}, "", "", {{403, 10, 42, 40, 0, 1800}}},
    {"deco_window_untimed", -1, "wait 1\n", "VLUIInfoWindow", {}, "", "", {{408, 10, 42, 40}}},
    // A decoration with nothing to pay or show: its name and how to move it, over it.
    {"deco_guide", -1, "frames 10\n", "ColorLayer#4471", {}, "", "", {{428, 10, 42, 40}}},
    {"chara_window", -1, "wait 1\n", "VLUIInfoWindow", {}, "", "", {{500, 22, 42, 40, 0, 1800}}},
    // The premium roulette's carriage and bridge on the farm, drawn by their own templates: the
    // carriage's window over the map with the bridge beside it.
    {"prize_deco_window", -1, "wait 1\n", "VLUIInfoWindow", {}, "", "", {{813, 10, 42, 40, 0, 1800}, {1009, 10, 42, 36, 0, 1800}}},
    // The bean pot's screen, then its two slots' crop lists; then both slots filled (the first crop
    // of each list) and the mix button.
    {"bean_pot", -1, "wait 1\n", "VLUIHybridizationLayer", {}, " --set alreadyHybrid=1", "",
     kPotAndCakes},
    {"bean_pot_list", -1, "wait 1\ntapc 115 215\nwait 1\n", "VLUIHybridizationLayer", {}, " --set alreadyHybrid=1", "",
     kPotAndCakes},
    {"bean_pot_slot_a", -1, "wait 1\ntapc 115 215\nwait 1\ntapc 177 78\nwait 1\n", "VLUIHybridizationLayer", {},
     " --set alreadyHybrid=1", "", kPotAndCakes},
    // How to mix; the special mix then shows its bean over the screen's dimmed face.
    {"bean_pot_pay", -1, "wait 1\ntapc 115 215\nwait 1\ntapc 177 78\nwait 1\ntapc 365 215\nwait 1\ntapc 295 78\nwait 1\ntapc 240 160\nwait 1\n", "@pay_popup.png",
     {{"Slow and steady", "", -1, "pay_popup_textbox.png"}, {"Cost: Free", "", -1, "pay_popup_textbox.png"}},
     " --set alreadyHybrid=1", "", kPotAndCakes},
    {"bean_pot_special_bean", -1, "wait 1\ntapc 115 215\nwait 1\ntapc 177 78\nwait 1\ntapc 365 215\nwait 1\ntapc 295 78\nwait 1\ntapc 240 160\nwait 1\ntapc 260 100\nwait 2.5\n", "@bean_popup.png",
     {}, " --set alreadyHybrid=1", "", kPotAndCakes},
    // A tap on the bean: the bean was owned already, so it sold for coins.
    {"bean_pot_special_sold", -1, "wait 1\ntapc 115 215\nwait 1\ntapc 177 78\nwait 1\ntapc 365 215\nwait 1\ntapc 295 78\nwait 1\ntapc 240 160\nwait 1\ntapc 260 100\nwait 2.5\ntapc 240 60\nwait 1\n",
     "@notification_menu.png", {{"OK", "", -1, "button_yellow_x.png"}}, " --set alreadyHybrid=1", "", kPotAndCakes},
    // A due fountain pays the xp that takes a level-2 player to level 3: the level-up popup with a
    // chapter, jewels, a crop, decorations and a flying friend.
    {"level_up_rewards", -1, "wait 1\ntap 240 250\nwait 3\n", "VLLevelUpLayer", {}, " --set Lv=2 --set XP=85", "", {{406, 10, 42, 40, 0, 0}}},
    {"level_up_rewards_scrolled", -1, "wait 1\ntap 240 250\nwait 3\ndragc 380 85 160 85 20\nwait 2\n", "VLLevelUpLayer", {},
     " --set Lv=2 --set XP=85", "", {{406, 10, 42, 40, 0, 0}}},
    // The sale popup, opened from the roulette hub's sale card.
    {"sale_popup", kRouletteButtonTag, "wait 1.5\ntapc 398 155\nwait 1.5\n", "VLSaleLayer", {}, kSaleSave, "", {}, runningSale},
    // The bake sale of the first market found, with sweets held and one held none of.
    {"bake_sale", -1, "wait 1.5\n", "VLUIBakeSaleLayer", {}, kBakeSaleSave, "", kMarket},
    // In Japanese: the level-up's jewel card named in Japanese.
    {"level_up_rewards_ja", -1, "wait 1\ntap 240 250\nwait 3\n", "VLLevelUpLayer", {{"\xe3\x82\xb8\xe3\x83\xa5\xe3\x82\xa8\xe3\x83\xab", "", -1, "levelup.png"}},
     " --set Lv=2 --set XP=85", "", {{406, 10, 42, 40, 0, 0}}, nullptr, "ja"},
    // The world map's caption clear of the map's frame.
    {"world_map_ja", kStatusWindowTag, "wait 1\ntapc 144 180\nwait 2\n", "WorldMapScene", {}, "", "", {}, nullptr, "ja"},
    // The jewel shop's first-purchase popup: its title on one line, clear of the gift's name.
    {"first_purchase_ja", kJewelButtonTag, "wait 1.5\n", "VLFirstPaidSaleLayer", {}, "", "", {}, nullptr, "ja"},
    // A long food name on its card's strip: on two lines, whole.
    {"minigame_foods_ja", -1, "tapc 240 110\nwait 31\ntapr 456 24\nwait 1\ntapc 232 72\nwait 1\ntapc 240 211\nwait 2\ntapc 67 190\nwait 1\ntapc 414 58\nwait 1\n",
     "FoodAmmoSelection", {}, kMiniGameStock, "--minigame 0", {}, nullptr, "ja"},
    {"gallery_ja", kStatusWindowTag, "wait 1\ntapc 336 180\nwait 1.5\n", "CharacterGallaryScene", {}, "", "", {}, nullptr, "ja"},
};

// The screens a player reads wrong when a list cuts its words, a hint or badge covers them or a
// window's close button stands off its window: the market during a sale (its tabs' tags), the
// shop's bar of a player with a million coins and a thousand jewels, and the cakes' tab dragged
// to its end, where the cake stand stands among the cakes.
const FarmScreen kReadingScreens[] = {
    {"market_sale", kMarketButtonTag, "wait 1.5\n", "VLUImarketLayer", {}, kSaleSave, "", {}, runningSale},
    {"market_rich", kMarketButtonTag, "wait 1.5\n", "VLUImarketLayer", {}, " --set Gold=1000000 --set Jewel=1000"},
    {"market_cakes_scrolled", kMarketButtonTag, "wait 1.5\ndragc 380 130 40 130 20\nwait 1\ndragc 380 130 40 130 20\nwait 2\n",
     "VLUImarketLayer", {}},
};

// A tutorial step, by the name its picture has, and the window its labels are checked in.
struct TutorialStep {
  const char* name;
  const char* root;
  std::vector<Belongs> boxes;
};

const TutorialStep kTutorialSteps[] = {
    {"title", "", {}},
    {"opening_story", "StoryPopup", {{"Oh! Hello", "", -1, "dialogue_window.png"}}},
    {"expansion_story", "StoryPopup", {}},
    {"expansion_window", "VLUIInfoWindow", {{"Buy land", "", -1, "crop_status.png"}, {"100", "", -1, "crop_status.png"}}},
    {"expansion_confirm", "VLUIConfirmLayer", {{"Yes", "ImageMenuItem", kYesTag, ""}, {"No", "ImageMenuItem", kNoTag, ""}}},
    // The market with the arrow on the first crop's card.
    {"market", "VLUImarketLayer", {}},
    // The seeds on the placement cursor, with the line at the top that says what to do.
    {"placing_seeds", "VLTileBaseClass", {}},
    {"land_bought", "@quest_complete.png", {{"Quest complete!", "", -1, "quest_complete.png"}, {"More land", "", -1, "quest_complete.png"}}},
    {"speed_up_story", "StoryPopup", {}},
    {"crop_window", "VLUIInfoWindow", {{"Gumdrops", "", -1, "crop_status.png"}, {"Grow now", "", -1, "crop_status.png"}}},
    {"quest_list", "VLUIQuestLayer", {}},
    {"quest_read", "VLUIQuestLayer", {{"Well read!", "", -1, "crop_status.png"}, {"50", "", -1, "crop_status.png"}}},
    // The banner of the quest just done, over the open quest list.
    {"last_quest_done", "VLTileBaseClass", {{"Quest complete!", "", -1, "quest_complete.png"}}},
    {"level_up", "VLLevelUpLayer", {{"Level up!", "", -1, "levelup.png"}, {"Level 2", "", -1, "levelup.png"}, {"Jewels", "", -1, "levelup.png"}}},
    {"closing_story", "StoryPopup", {}},
};

// A screen of the title: the title's button a player taps to reach it (a point of the narrower
// phone; the title spreads its buttons over a wider one in proportion), and the screen's kind.
struct TitleScreen {
  const char* name;
  float tapX, tapY;  // no tap when negative: the title itself
  const char* root;
  std::vector<Belongs> boxes;
  const char* language = "en";
};

const TitleScreen kTitleScreens[] = {
    {"title", -1, -1, "OpeningScene", {}},
    {"options", 34, 120, "OptionScene", {}},
    {"help", 124, 32, "HelpScene", {}},
    {"credits", 442, 34, "CreditScene", {}},
    // In Japanese: the help screen's captions each inside its own button.
    {"help_ja", 124, 32, "HelpScene", {{"\xe3\x81\x8a\xe5\x95\x8f\xe3\x81\x84\xe5\x90\x88\xe3\x82\x8f\xe3\x81\x9b", "", -1, "help_butt.png"}}, "ja"},
};

using e2e::haveBinaries;

fs::path pictures() {
  const fs::path folder = fs::path(MIREL_BINARY_DIR) / "screenshots" / "layout";
  fs::create_directories(folder);
  return folder;
}

std::string faultsText(const std::vector<std::string>& faults) {
  std::string out;
  for (const auto& f : faults) out += "  " + f + "\n";
  return out;
}

// The shown labels that read wrong as words: two spaces run together in the line ("Reward 30  5 m"),
// a time whose units stick to its numbers ("23h59m"), or copies drawn behind them (a border: children showing the same text) drawn larger or smaller
// than they are, so that the border's letters stand out round the text's.
void wordFaults(const nlohmann::json& node, std::vector<std::string>& out) {
  if (!node.is_object() || !node.value("visible", true) || node.value("opacity", 255) == 0) return;
  const std::string text = node.value("text", "");
  if (node.value("kind", "") == "Label" && !text.empty() && node.contains("ink")) {
    if (text.find("  ") != std::string::npos) out.push_back("\"" + text + "\" runs two spaces together");
    // A time is written as the shops write it, each number with its unit after a space ("5 m 18 s").
    static const std::regex glued(R"(\d[dhms](\d|:|\b))");
    if (std::regex_search(text, glued)) out.push_back("\"" + text + "\" writes a time with its units stuck to the numbers");
    const auto& ink = node["ink"];
    for (const auto& copy : node.value("children", nlohmann::json::array())) {
      if (copy.value("kind", "") != "Label" || copy.value("text", "") != text || !copy.contains("ink")) continue;
      const auto& c = copy["ink"];
      if (std::abs(c[2].get<double>() - ink[2].get<double>()) > 1.5 || std::abs(c[3].get<double>() - ink[3].get<double>()) > 1.5) {
        out.push_back("the border of \"" + text + "\" is drawn at " + std::to_string(copy.value("fontSize", 0.0)) + " pt round its " +
                      std::to_string(node.value("drawnFontSize", node.value("fontSize", 0.0))) + " pt text");
        break;
      }
    }
    return;
  }
  for (const auto& child : node.value("children", nlohmann::json::array())) wordFaults(child, out);
}

// Runs the script (from the title, or on the farm) to the screen, keeps its picture and dump, and
// checks what it shows.
void checkScreen(GameRun& game, bool fromTitle, const std::string& script, const std::string& name,
                 const std::string& root, const std::vector<Belongs>& boxes, const Device& device,
                 const std::string& arguments = "") {
  const fs::path dump = pictures() / (name + "-" + device.name + ".json");
  const fs::path picture = pictures() / (name + "-" + device.name + ".png");
  const std::string full = script + "screenshot " + picture.string() + "\nframes 1\ndump " + dump.string() + "\n";
  const auto r = fromTitle ? game.runTitleScript(full) : game.runScript(full, arguments);
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json shown = e2e::dumpOf(dump);
  const auto faults = e2e::layoutFaults(shown, root, boxes, device.width, device.height, picture.string());
  EXPECT_TRUE(faults.empty()) << faultsText(faults);
  std::vector<std::string> words;
  wordFaults(shown, words);
  EXPECT_TRUE(words.empty()) << faultsText(words);
}

// Makes the save of a farm row's player (with its tiles laid on the farm) and returns the script
// that leads from the farm to the row's screen: the tile or the HUD button tapped, then its taps
// ("" when the farm lacks what is to be tapped, a failure said).
std::string farmScreenScript(GameRun& game, const fs::path& dir, const nlohmann::json& farmDump, const FarmScreen& screen,
                             const Device& device) {
  game.setLanguage(screen.language);
  game.makeSave(e2e::farmSave(5, std::string(kFarmFields) + screen.save));
  std::string script = "frames 120\n";
  if (screen.edit) game.editSave(screen.edit);
  if (!screen.tiles.empty()) {
    // A first run lays the new farm out and saves it; the tiles join that save.
    EXPECT_EQ(game.runScript("frames 120\nbackground\nframes 2\n").status, 0);
    game.addTiles(screen.tiles);
    const fs::path placed = dir / "placed.json";
    EXPECT_EQ(game.runScript("frames 120\ndump " + placed.string() + "\n").status, 0);
    const GameRun::Tile& first = screen.tiles.front();
    const nlohmann::json placedDump = e2e::dumpOf(placed);
    const nlohmann::json* tile = e2e::findNode(placedDump, "AnimationDeco", TileData::tileTag(first.x, first.y));
    if (!tile) tile = e2e::findNode(placedDump, "Sprite", TileData::tileTag(first.x, first.y));
    if (!tile) {
      ADD_FAILURE() << "no tile " << first.id << " on the farm";
      return "";
    }
    script += "tap " + e2e::middleOf(*tile) + "\n";
  }
  if (screen.hudButton != -1) {
    const nlohmann::json* button = e2e::findNode(farmDump, "ImageMenuItem", screen.hudButton);
    if (!button) {
      ADD_FAILURE() << "no HUD button " << screen.hudButton;
      return "";
    }
    script += "tap " + e2e::middleOf(*button) + "\n";
  }
  return script + centredTaps(screen.then, device.width - 480);
}

// The farm the farm windows' tables open from, on `device`, with no farms for the world map's lists
// to show; the dump of its first view (null when the game did not run).
nlohmann::json openFarmWindowsFarm(GameRun& game, const Device& device, const fs::path& dir) {
  game.setDevice(device.name);
  game.makeSave(e2e::farmSave(5, kFarmFields));
  e2e::serveNoFarms(game);
  // The market's page on what its decorations do, as the static host serves it.
  game.staticHost().setReply("/notice/mirel/release/web_en/others/function_deco.html", 200,
                             "<h1>Decorations</h1><p>A decoration with a timer pays coins or XP when its time is up."
                             " Some make the crops near them grow faster or yield more.</p>");
  const fs::path farm = dir / "farm.json";
  if (game.runScript("frames 120\ndump " + farm.string() + "\n").status != 0) return nullptr;
  return e2e::dumpOf(farm);
}

TEST(LayoutGame, EveryFarmWindowReadsRightAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    const nlohmann::json farmDump = openFarmWindowsFarm(game, device, dir.path());
    ASSERT_FALSE(farmDump.is_null()) << "the farm did not open";
    std::vector<const FarmScreen*> screens;
    for (const FarmScreen& screen : kFarmScreens) screens.push_back(&screen);
    for (const FarmScreen& screen : kReadingScreens) screens.push_back(&screen);
    for (const FarmScreen* row : screens) {
      const FarmScreen& screen = *row;
      SCOPED_TRACE(std::string(screen.name) + " at " + device.name);
      const std::string script = farmScreenScript(game, dir.path(), farmDump, screen, device);
      if (script.empty()) continue;
      checkScreen(game, false, script, screen.name, screen.root, screen.boxes, device, screen.arguments);
    }
  }
}

// The mini-game's screens, from the farm's mini-game button (the player has found a market) or a
// round from the command line: besides what every screen is held to, the pictures named in
// `whole` stand wholly on the screen, none of the pictures named in `offEdge` lies across
// the edge of the board named there (a stage's icon half on the table, half off it), and the
// pictures named in `badges` cover at most a quarter of a card they lie on (a guest won in an
// earlier round is marked in a corner, not with the big tick of this round's win); the words of
// the window lie clear of the pictures named in `clearOf`, which it is shown over (the round's
// counters under its result).
struct MiniGameScreen {
  const char* name;
  int hudButton;  // -1: a round from the command line
  const char* then;
  const char* root;
  std::vector<Belongs> boxes;
  const char* save = "";
  const char* arguments = "";
  std::vector<std::string> whole = {};
  std::pair<std::string, std::vector<std::string>> offEdge = {};
  std::vector<std::string> badges = {};
  std::vector<std::string> clearOf = {};
  const char* language = "en";
};

constexpr const char* kMiniGameMenu = " --set minigameDebug=1";
// The first stage's guests, all won in earlier rounds.
constexpr const char* kGuestsWonBefore = " --set 'charaUnlockStatus={\"501\":2,\"502\":2,\"503\":2}'";
const std::vector<std::string> kStageIcons = {"icon_back.png", "stage_icon_01.png"};
const MiniGameScreen kMiniGameScreens[] = {
    // The menu's buttons say what they do.
    {"minigame_menu", kMiniGameButtonTag, "wait 1.5\n", "MiniGameMainMenuLayer",
     {{"Gallery", "", -1, "gallery_button.png"}, {"Play", "", -1, "opening_screen.jpg"}, {"How to play", "", -1, "opening_screen.jpg"}},
     kMiniGameMenu, "", {"play.png", "help.png", "gallery_button.png"}},
    // In the other languages, with each one's own gallery button.
    {"minigame_menu_ja", kMiniGameButtonTag, "wait 1.5\n", "MiniGameMainMenuLayer", {{"\xe3\x82\xae\xe3\x83\xa3\xe3\x83\xa9\xe3\x83\xaa\xe3\x83\xbc", "", -1, "gallery_button_jp.png"}},
     kMiniGameMenu, "", {}, {}, {}, {}, "ja"},
    {"minigame_menu_zh", kMiniGameButtonTag, "wait 1.5\n", "MiniGameMainMenuLayer", {{"\xe5\x9b\xbe\xe9\x89\xb4", "", -1, "gallery_button_ch.png"}},
     kMiniGameMenu, "", {}, {}, {}, {}, "zh"},
    {"minigame_menu_ko", kMiniGameButtonTag, "wait 1.5\n", "MiniGameMainMenuLayer", {{"\xea\xb0\xa4\xeb\x9f\xac\xeb\xa6\xac", "", -1, "gallery_button_kn.png"}},
     kMiniGameMenu, "", {}, {}, {}, {}, "ko"},
    // Its play button: the stage map, named, its icons on the table or above it.
    {"minigame_stages", kMiniGameButtonTag, "wait 1.5\ntapr 432 46\nwait 2.5\n", "StageSelection",
     {{"Choose a stage", "", -1, "background01.jpg"}}, kMiniGameMenu, "", {}, {"table01.png", kStageIcons}},
    // The first stage's popup: its reward guest's card carries the guest's name.
    {"minigame_stage_popup", kMiniGameButtonTag, "wait 1.5\ntapr 432 46\nwait 2.5\ntapc 67 190\nwait 1\n",
     "@chara_select_window.png", {{"Hatter", "", -1, "card_hatter.png"}}, kMiniGameMenu},
    // The gallery from the menu: every card named, the unlock a button with its word on it.
    {"minigame_gallery", kMiniGameButtonTag, "wait 1.5\ntapr 446 120\nwait 2\n", "CharacterGallaryScene",
     {{"Unlock", "", -1, "button_yellow_x.png"}}, kMiniGameMenu},
    // A round under way: the clock and the plates whole on the screen.
    {"minigame_round_whole", -1, "tapc 240 110\nwait 1\n", "VivavIzazid", {}, "", "--minigame 0",
     {"clock.png", "plate_cake.png", "plate_sweet.png", "plate_pastry.png"}},
    // A lost round's result over the round: its lines clear of the table's counters.
    {"minigame_lost_round", -1, "tapc 240 110\nwait 31\n", "GameOver", {}, kGuestsWonBefore, "--minigame 0", {}, {},
     {"tick_green.png"}, {"ammo_red.png", "ammo_blue.png", "ammo_purple.png"}},
};

// The names of the shown pictures under a node of the dump, with their boxes.
void shownPictures(const nlohmann::json& node, std::vector<std::pair<std::string, nlohmann::json>>& out) {
  if (!node.value("visible", true) || node.value("opacity", 255) == 0) return;
  const std::string picture = node.value("frame", node.value("image", ""));
  if (!picture.empty() && node.contains("box")) out.emplace_back(picture, node["box"]);
  if (node.contains("children"))
    for (const auto& child : node["children"]) shownPictures(child, out);
}

// The drawn glyphs of the shown labels under a node of the dump, by text.
void shownWords(const nlohmann::json& node, std::vector<std::pair<std::string, nlohmann::json>>& out) {
  if (!node.value("visible", true) || node.value("opacity", 255) == 0) return;
  if (node.value("kind", "") == "Label" && node.contains("ink") && !node.value("text", "").empty()) {
    out.emplace_back(node.value("text", ""), node["ink"]);
    return;  // its children are its border
  }
  if (node.contains("children"))
    for (const auto& child : node["children"]) shownWords(child, out);
}

const nlohmann::json* findKindIn(const nlohmann::json& node, const std::string& kind) {
  if (node.value("kind", "") == kind) return &node;
  if (node.contains("children"))
    for (const auto& child : node["children"])
      if (const nlohmann::json* found = findKindIn(child, kind)) return found;
  return nullptr;
}

TEST(LayoutGame, EveryMiniGameScreenReadsRightAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    game.makeSave(e2e::farmSave(5, std::string(kFarmFields) + kMiniGameStock + kMiniGameMenu));
    const fs::path farm = dir.path() / "farm.json";
    ASSERT_EQ(game.runScript("frames 120\ndump " + farm.string() + "\n").status, 0);
    const nlohmann::json farmDump = e2e::dumpOf(farm);
    for (const MiniGameScreen& screen : kMiniGameScreens) {
      SCOPED_TRACE(std::string(screen.name) + " at " + device.name);
      game.setLanguage(screen.language);
      game.makeSave(e2e::farmSave(5, std::string(kFarmFields) + kMiniGameStock + screen.save));
      std::string script = "frames 120\n";
      if (screen.hudButton != -1) {
        const nlohmann::json* button = e2e::findNode(farmDump, "ImageMenuItem", screen.hudButton);
        ASSERT_NE(button, nullptr) << "no HUD button " << screen.hudButton;
        script += "tap " + e2e::middleOf(*button) + "\n";
      }
      script += centredTaps(screen.then, device.width - 480);
      checkScreen(game, false, script, screen.name, screen.root, screen.boxes, device, screen.arguments);
      const nlohmann::json shown = e2e::dumpOf(pictures() / (std::string(screen.name) + "-" + device.name + ".json"));
      std::vector<std::pair<std::string, nlohmann::json>> all;
      shownPictures(shown, all);
      auto box = [](const nlohmann::json& b, int i) { return b[i].get<double>(); };
      for (const std::string& name : screen.whole) {
        bool found = false;
        for (const auto& [picture, b] : all) {
          if (picture != name) continue;
          found = true;
          EXPECT_TRUE(box(b, 0) >= -0.75 && box(b, 1) >= -0.75 && box(b, 0) + box(b, 2) <= device.width + 0.75 &&
                      box(b, 1) + box(b, 3) <= device.height + 0.75)
              << name << " [" << box(b, 0) << ", " << box(b, 1) << ", " << box(b, 2) << " x " << box(b, 3) << "] leaves the screen";
        }
        EXPECT_TRUE(found) << "no " << name << " shown";
      }
      for (const auto& [badge, b] : all) {
        if (std::find(screen.badges.begin(), screen.badges.end(), badge) == screen.badges.end()) continue;
        for (const auto& [card, c] : all) {
          if (!card.starts_with("card_")) continue;
          const double w = std::min(box(b, 0) + box(b, 2), box(c, 0) + box(c, 2)) - std::max(box(b, 0), box(c, 0));
          const double h = std::min(box(b, 1) + box(b, 3), box(c, 1) + box(c, 3)) - std::max(box(b, 1), box(c, 1));
          if (w > 0 && h > 0)
            EXPECT_LE(w * h, 0.25 * box(c, 2) * box(c, 3)) << badge << " covers " << int(100 * w * h / (box(c, 2) * box(c, 3)))
                                                           << "% of " << card;
        }
      }
      if (!screen.clearOf.empty()) {
        const nlohmann::json* window = findKindIn(shown, screen.root);
        ASSERT_NE(window, nullptr);
        std::vector<std::pair<std::string, nlohmann::json>> words;
        shownWords(*window, words);
        for (const auto& [text, w] : words)
          for (const auto& [picture, b] : all)
            if (std::find(screen.clearOf.begin(), screen.clearOf.end(), picture) != screen.clearOf.end())
              EXPECT_FALSE(std::min(box(w, 0) + box(w, 2), box(b, 0) + box(b, 2)) - std::max(box(w, 0), box(b, 0)) > 0.75 &&
                           std::min(box(w, 1) + box(w, 3), box(b, 1) + box(b, 3)) - std::max(box(w, 1), box(b, 1)) > 0.75)
                  << "\"" << text << "\" lies across " << picture;
      }
      const auto& [board, onIt] = screen.offEdge;
      for (const auto& [under, edge] : all) {
        if (under != board) continue;
        const double top = box(edge, 1) + box(edge, 3);
        for (const auto& [picture, b] : all)
          if (std::find(onIt.begin(), onIt.end(), picture) != onIt.end())
            EXPECT_FALSE(box(b, 1) < top - 0.75 && box(b, 1) + box(b, 3) > top + 0.75)
                << picture << " at y " << box(b, 1) << " to " << box(b, 1) + box(b, 3) << " lies across the top edge of " << board
                << " at " << top;
      }
    }
  }
}

// The buttons under a node of the dump that a player cannot see whole: a part of them lies off the screen.
std::vector<std::string> buttonsOffScreen(const nlohmann::json& node, float width, float height) {
  std::vector<std::string> out;
  if (!node.value("visible", true)) return out;
  const std::string kind = node.value("kind", "");
  if (kind.ends_with("MenuItem") && node.contains("box")) {
    const auto& b = node["box"];
    const double x = b[0].get<double>(), y = b[1].get<double>(), w = b[2].get<double>(), h = b[3].get<double>();
    if (x < -0.75 || y < -0.75 || x + w > width + 0.75 || y + h > height + 0.75)
      out.push_back(kind + " [" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + " x " +
                    std::to_string(h) + "]");
  }
  if (node.contains("children"))
    for (const auto& child : node["children"])
      for (std::string& f : buttonsOffScreen(child, width, height)) out.push_back(std::move(f));
  return out;
}

// The picture book's chapters in Japanese carry the credits button: its word stays on it and the
// whole button on the screen, at both phone widths.
TEST(LayoutGame, ThePictureBookInJapaneseReadsRightAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const Device& device : kDevices) {
    SCOPED_TRACE(device.name);
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    game.setEnvironment("MIREL_LANGUAGES", "ja");
    game.makeSave(e2e::farmSave(5, kFarmFields));
    e2e::serveNoFarms(game);
    const fs::path farm = dir.path() / "farm.json";
    ASSERT_EQ(game.runScript("frames 120\ndump " + farm.string() + "\n").status, 0);
    const nlohmann::json farmDump = e2e::dumpOf(farm);
    const nlohmann::json* status = e2e::findNode(farmDump, "ImageMenuItem", kStatusWindowTag);
    ASSERT_NE(status, nullptr) << "no status window on the farm";
    const std::string script =
        "frames 120\ntap " + e2e::middleOf(*status) + "\n" + centredTaps("wait 1\ntapc 240 250\nwait 1.5\n", device.width - 480);
    checkScreen(game, false, script, "picture_book_ja", "VLUIBookSelectionLayer",
                {{"\xe3\x82\xaf\xe3\x83\xac\xe3\x82\xb8\xe3\x83\x83\xe3\x83\x88", "", -1, "button_yellow_x.png"}}, device);
    const nlohmann::json shown = e2e::dumpOf(pictures() / (std::string("picture_book_ja-") + device.name + ".json"));
    const nlohmann::json* book = e2e::findKind(shown, "VLUIBookSelectionLayer");
    ASSERT_NE(book, nullptr);
    const auto off = buttonsOffScreen(*book, device.width, device.height);
    EXPECT_TRUE(off.empty()) << faultsText(off);
  }
}

TEST(LayoutGame, EveryTitleScreenReadsRightAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    game.makeSave(e2e::farmSave());
    for (const char* page : {"/archives/436", "/archives/307"})
      game.staticHost().setReply(page, 200, "<h1>Help</h1><p>Tap a field to plow it, then plant a crop.</p>");
    for (const TitleScreen& screen : kTitleScreens) {
      SCOPED_TRACE(std::string(screen.name) + " at " + device.name);
      game.setLanguage(screen.language);
      std::string script = "frames 60\n";
      if (screen.tapX >= 0)
        script += "tap " + std::to_string(screen.tapX * device.width / 480) + " " + std::to_string(screen.tapY) + "\nframes 30\n";
      checkScreen(game, true, script, screen.name, screen.root, screen.boxes, device);
    }
  }
}

// The title's logo, drawn in the player's language, stands as large in each language as in English.
TEST(LayoutGame, TheTitlesLogoIsAsLargeInEveryLanguage) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  game.makeSave(e2e::farmSave());
  std::map<std::string, std::pair<double, double>> sizes;
  for (const char* language : {"en", "ja", "zh", "ko"}) {
    SCOPED_TRACE(language);
    game.setLanguage(language);
    const fs::path dump = dir.path() / (std::string("title-") + language + ".json");
    ASSERT_EQ(game.runTitleScript("frames 60\ndump " + dump.string() + "\n").status, 0);
    const nlohmann::json shown = e2e::dumpOf(dump);
    std::vector<std::pair<std::string, nlohmann::json>> all;
    shownPictures(shown, all);
    const auto logo = std::find_if(all.begin(), all.end(), [](const auto& p) { return p.first.starts_with("mirel_logo_"); });
    ASSERT_NE(logo, all.end()) << "no logo on the title";
    sizes[language] = {logo->second[2].get<double>(), logo->second[3].get<double>()};
  }
  for (const char* language : {"ja", "zh", "ko"}) {
    EXPECT_NEAR(sizes[language].first, sizes["en"].first, 1) << language;
    EXPECT_NEAR(sizes[language].second, sizes["en"].second, 1) << language;
  }
}

// The tutorial's steps at both phone widths: its taps are those of the narrower phone, those on
// the farm, on centred windows and on the placement tool bar moved by half the extra width on a
// wider one. The first view of the farm stands as far from the screen's middle at both widths.
TEST(LayoutGame, EveryTutorialStepReadsRightAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  std::vector<double> farmOffCentre;
  for (const Device& device : kDevices) {
    SCOPED_TRACE(device.name);
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    game.agreeOnTheClock();
    const fs::path shots = pictures() / "tutorial" / device.name;
    fs::create_directories(shots);
    e2e::TutorialScript script(shots, device.width);
    script.dumpingInto(shots).fromTheTitle().toThePlantingStep().toTheEnd();
    const auto r = game.runTitleScript(script.text());
    ASSERT_EQ(r.status, 0) << r.log;
    for (const TutorialStep& step : kTutorialSteps) {
      SCOPED_TRACE(step.name);
      const fs::path dump = shots / (std::string(step.name) + ".json");
      ASSERT_TRUE(fs::exists(dump));
      // The step's picture is numbered in the walk ("09_land_bought.png").
      std::string shot;
      for (const auto& f : fs::directory_iterator(shots))
        if (f.path().extension() == ".png" && f.path().stem().string().ends_with(std::string("_") + step.name)) shot = f.path().string();
      const nlohmann::json shown = e2e::dumpOf(dump);
      const auto faults = e2e::layoutFaults(shown, step.root, step.boxes, device.width, device.height, shot);
      EXPECT_TRUE(faults.empty()) << faultsText(faults);
      if (step.name == std::string("opening_story")) {
        const nlohmann::json* map = e2e::findKind(shown, "TileMap");
        ASSERT_NE(map, nullptr) << "no farm map";
        const auto& box = map->at("box");
        farmOffCentre.push_back(box[0].get<double>() + box[2].get<double>() / 2 - device.width / 2);
      }
    }
  }
  ASSERT_EQ(farmOffCentre.size(), 2u);
  EXPECT_NEAR(farmOffCentre[1], farmOffCentre[0], 2) << "the farm's first view stands off where it stands on the narrower phone";
}

// The event pages against a sound event server, opened from the farm's event button (kept at the
// left edge) and the entry page's banners (centred): the top page before the tutorial's first
// play and after it, its ranking of ten long-named farms, a ranked farm visited from it, the
// previous event's results, and the result of an event round played from the top page. Each row names lines a player must read as they stand (a caption
// with its value, a rank said once).
struct EventScreen {
  const char* name;
  std::string then;
  const char* root;
  std::vector<Belongs> boxes;
  const char* save = "";
  std::vector<std::string> reads = {};
  const char* failing = "";  // a path the server answers 503 for this screen
  long long points = -1;     // the player's points the server sends for this screen (-1: the sound server's)
};

constexpr const char* kOpenEvents = "tap 36 120\nsettle 20\nwait 1\n";
// The top page's ranking button, then the top ten.
constexpr const char* kOpenRanking = "tapc 240 40\nsettle 20\nwait 1\ntapc 413 134\nsettle 20\nwait 1\n";
const EventScreen kEventScreens[] = {
    // The entry page: the festival's guest on its card, named on the card's strip.
    {"event_entry", "", "VLLimitedEventLayerSuperTop", {{"Tweedles", "", -1, "card_tweedle.png"}}, " --set firstEventPlay=1",
     {"Tweedles"}},
    {"event_top_before_tutorial", "tapc 240 40\nsettle 20\nwait 1\n", "VLLimitedEventLayerTop",
     {{"Ranking", "ImageMenuItem", 13, ""}, {"Rules", "ImageMenuItem", 16, ""}, {"How to play", "ImageMenuItem", 17, ""}},
     " --set firstEventPlay=0"},
    {"event_top", "tapc 240 40\nsettle 20\nwait 1\n", "VLLimitedEventLayerTop",
     {{"Ranking", "ImageMenuItem", 13, ""}, {"Tweedles", "", -1, "card_tweedle.png"}}, " --set firstEventPlay=1",
     {"Rank 7", "Points 930", "Defeats 0", "Tweedles"}},
    // GO! before the first tutorial: a message says where to start.
    {"event_go_before_tutorial", "tapc 240 40\nsettle 20\nwait 1\ntapc 144 29\nwait 1\n", "VLUImessageWindowLayer",
     {{"How to play comes first", "VLUImessageWindowLayer", -1, ""}}, " --set firstEventPlay=0"},
    {"event_ranking", kOpenRanking, "VLLimitedEventRankingPage", {{"Top", "ImageMenuItem", 20, ""}}, " --set firstEventPlay=1",
     {"Momo's Sweet Farm by the Brook", "Rank Farm"}},
    // The first row's farm: its owner's name, rank and points on the status window.
    {"event_ranking_visit", std::string(kOpenRanking) + "tapc 420 168\nsettle 20\nwait 2\n", "FriendsScene",
     {{"Rank 1", "", -1, "main_status_270.png"}, {"Points 987654", "", -1, "main_status_270.png"}}, " --set firstEventPlay=1",
     {"Momo's Sweet Farm by the Brook", "Rank 1", "Points 987654"}},
    // The rank line beside the ranking button.
    {"event_past_results", "tapc 376 140\nsettle 20\nwait 1\n", "VLLimitedEventLayerTeamResult", {}, " --set firstEventPlay=1",
     {"Rank 7 Ranking", "Points 930"}},
    // The claim's words on their own button, the title naming the last festival.
    {"event_past_results_claim", "tapc 376 140\nsettle 20\nwait 1\n", "VLLimitedEventLayerTeamResult",
     {{"Get reward", "ImageMenuItem", 14, ""}, {"Ranking", "ImageMenuItem", 13, ""}}, " --set firstEventPlay=1",
     {"Last festival's results"}},
    // GO! after the tutorial: the food popup with the guest's card, name and favourites.
    {"event_food_popup", "tapc 240 40\nsettle 20\nwait 1\ntapc 144 29\nwait 1\n", "@chara_select_window.png",
     {{"Tweedles", "", -1, "chara_select_window.png"}, {"Favourites", "", -1, "chara_select_window.png"}},
     " --set firstEventPlay=1", {"Tweedles", "Favourites"}},
    // GO!, the food popup's go arrow, a cake, a sweet and a pastry on the plates, go, the start's
    // OK, and the paper toss's 30 s run out: its result with the guest's card.
    {"event_round_result",
     "tapc 240 40\nsettle 20\nwait 1\ntapc 144 29\nwait 1\ntapc 380 83\nwait 2\ntapc 41 215\nwait 0.5\ntapc 240 298\n"
     "wait 0.5\ntapc 41 215\nwait 0.5\ntapc 339 298\nwait 0.5\ntapc 41 215\nwait 0.5\ntapr 450 25\nwait 2\ntapc 240 110\n"
     "wait 31\nsettle 20\nwait 1\n",
     "GameOver", {{"Tweedles", "", -1, "card_tweedle.png"}}, " --set firstEventPlay=1",
     {"Not this time...", "Defeats", "0", "Points", "930 (+0)", "Rank 7", "Tweedles"}},
    // The same pages when one reply of the server fails: the entry page's retry dialog, the top
    // page without its price and without its points, and a ranked farm that does not come; and the
    // past results once the reward is claimed.
    {"event_entry_failed", "", "VLUIConfirmLayer", {}, "", {}, "/event2/getCurrentEvent"},
    {"event_top_no_price", "tapc 240 40\nsettle 20\nwait 1\n", "VLLimitedEventLayerTop", {}, " --set firstEventPlay=1", {},
     "/event2/getProperty"},
    {"event_top_points_failed", "tapc 240 40\nsettle 20\nwait 1\n", "VLUIConfirmLayer", {}, " --set firstEventPlay=1", {},
     "/event2/point"},
    // The points that did not come, once the retry dialog's Back is tapped: the top page says so
    // beside its caption; and figures as long as the server may send.
    {"event_top_points_failed_back", "tapc 240 40\nsettle 20\nwait 1\ntapc 288 110\nwait 1\n", "VLLimitedEventLayerTop", {},
     " --set firstEventPlay=1", {"Points Not loaded", "Defeats 0"}, "/event2/point"},
    {"event_top_long_values", "tapc 240 40\nsettle 20\nwait 1\n", "VLLimitedEventLayerTop", {},
     " --set firstEventPlay=1 --set miniGameEventPlayDestroyed=99999", {"Rank 7", "Points 999999999", "Defeats 99999"}, "",
     999999999},
    {"event_ranking_visit_failed", std::string(kOpenRanking) + "tapc 420 168\nwait 1\nsettle 20\nwait 1\n", "VLUIConfirmLayer", {},
     " --set firstEventPlay=1", {}, "/farm2/dl"},
    {"event_round_result_failed",
     "tapc 240 40\nsettle 20\nwait 1\ntapc 144 29\nwait 1\ntapc 380 83\nwait 2\ntapc 41 215\nwait 0.5\ntapc 240 298\n"
     "wait 0.5\ntapc 41 215\nwait 0.5\ntapc 339 298\nwait 0.5\ntapc 41 215\nwait 0.5\ntapr 450 25\nwait 2\ntapc 240 110\n"
     "wait 31\nsettle 20\nwait 1\n",
     "VLUIConfirmLayer", {}, " --set firstEventPlay=1", {}, "/event2/result"},
    // The past results' reward claimed, its alert's OK back to the farm, and the page opened again.
    {"event_past_results_claimed",
     "tapc 376 140\nsettle 20\nwait 1\ntapr 398 38\nsettle 20\nwait 1\ntapc 240 110\nwait 2\ntap 36 120\nsettle 20\nwait 1\n"
     "tapc 376 140\nsettle 20\nwait 1\n",
     "VLLimitedEventLayerTeamResult", {}, " --set firstEventPlay=1", {"Rank 7 Ranking", "Points 930", "Received"}},
};

TEST(LayoutGame, EveryEventPageReadsRightAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    e2e::serveSoundEvent(game);
    for (const EventScreen& screen : kEventScreens) {
      SCOPED_TRACE(std::string(screen.name) + " at " + device.name);
      game.makeSave(e2e::farmSave(5, std::string(" --set Jewel=50 --set lastFirstPaidSaleDate=2026-01-01T00:00:00Z"
                                                 " --set invitationNotificationCount=1 --set decoNotificationCount=1"
                                                 " --set miniGameEventCurrentId=1 --set limitedEventWebViewPopupCount=1"
                                                 " --set 'foodPossession={\"101\":9,\"201\":9,\"301\":9}'") +
                                         screen.save));
      if (*screen.failing) game.gameServer().setReply(screen.failing, testsupport::TestGameServer::Reply{503, "", {}, 0});
      if (screen.points >= 0) game.gameServer().setReply("/event2/point", e2e::ownPointsReply(screen.points));
      checkScreen(game, false, std::string("frames 120\n") + kOpenEvents + centredTaps(screen.then, device.width - 480),
                  screen.name, screen.root, screen.boxes, device, "--clock 2026-01-01T00:00:00Z");
      if (*screen.failing || screen.points >= 0) e2e::serveSoundEvent(game);
      const std::vector<std::string> lines =
          e2e::shownLines(e2e::dumpOf(pictures() / (std::string(screen.name) + "-" + device.name + ".json")), screen.root,
                          device.width, device.height);
      std::string shown;
      for (const std::string& l : lines) shown += "  " + l + "\n";
      for (const std::string& line : screen.reads)
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), line) != lines.end()) << "no line reads \"" << line << "\"; the lines:\n" << shown;
    }
  }
}

// The friends' rows the game server sends to the social screens: a friend with a long farm name,
// and a player whose friend request waits; the activity board holds that request and a farm icon
// the friend sent.
std::string friendXml(const char* code, const char* name, int apply, const char* isu) {
  return std::string("<dict><key>code</key><string>") + code + "</string><key>farm_name</key><string>" + name +
         "</string><key>lv</key><integer>12</integer><key>icon_id</key><integer>1</integer><key>apply</key><integer>" +
         std::to_string(apply) + "</integer><key>update</key><date>2026-12-20T09:00:00Z</date>"
         "<key>create</key><date>2026-11-02T09:00:00Z</date><key>action_type</key><string>" +
         (apply ? "receive" : "send") + "</string><key>isu</key><string>" + isu +
         "</string><key>favorite</key><false/></dict>";
}
std::string activityXml(int kind, const char* isu) {
  return "<dict><key>event_id</key><integer>" + std::to_string(kind) + "</integer><key>isu</key><string>" + isu +
         "</string><key>update</key><date>2026-12-21T09:00:00Z</date></dict>";
}

// A social screen: the HUD button tapped first, the taps that follow (as the farm rows take them),
// the game's clock, the labels that belong in buttons and the ending of a text that must be read
// whole (not cut at its end).
struct SocialScreen {
  const char* name;
  int hudButton;
  const char* then;
  const char* root;
  std::vector<Belongs> boxes;
  const char* wholeEnding = "";
  const char* arguments = "";
};

constexpr int kMailButtonTag = 68;
// The friend list, the activity board and the invitation are shaded while their list or count is
// on its way from the server: each waits for the answer (settle) before its own time runs, as
// headless frames run faster than a loaded machine answers.
const SocialScreen kSocialScreens[] = {
    {"friend_list", kStatusWindowTag, "wait 1\ntapc 144 180\nwait 2\ntapc 146 30\nsettle 20\nwait 1.5\n", "VLUIFriendLayer",
     {{"Remove", "", -1, "icon_yellow.png"}, {"Visit", "", -1, "icon_blue.png"}}, "Momo's Sweet Farm by the Brook"},
    {"activity_board", kMailButtonTag, "settle 20\nwait 2\n", "VLUIActivityLayer", {{"View", "", -1, "help_butt.png"}},
     "sent you a friend request."},
    // The world map with the two friends' villages, the first page's number on its plate.
    {"world_map_friends", kStatusWindowTag, "wait 1\ntapc 144 180\nwait 2\n", "WorldMapScene", {}},
    // The invitation on a day the packaged campaign runs, opened from the world map.
    {"invitation", kStatusWindowTag, "wait 1\ntapc 144 180\nwait 2\ntapc 356 30\nsettle 20\nwait 3\n", "VLUIInviteLayer",
     {{"Copy", "", -1, "icon_blue.png"}}, "", "--clock 2026-01-01T09:00:00Z"},
};

// Whether some label of the dump shows a text ending so.
bool showsTextEnding(const nlohmann::json& node, const std::string& ending) {
  if (node.is_object()) {
    auto t = node.find("text");
    if (t != node.end() && t->is_string() && t->get<std::string>().ends_with(ending)) return true;
  }
  if (node.is_structured())
    for (const auto& c : node)
      if (showsTextEnding(c, ending)) return true;
  return false;
}

TEST(LayoutGame, EverySocialScreenReadsRightAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  const std::string friends = "<array>" + friendXml("MOMOAA", "Momo's Sweet Farm by the Brook", 0, "isuMOMO") +
                              friendXml("HANABB", "Hana's Honey Meadow", 1, "isuHANA") + "</array>";
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    game.gameServer().setReply("/list2/random", testsupport::xmlPlist("<array/>"));
    game.gameServer().setReply("/list2/featured", testsupport::xmlPlist("<array/>"));
    game.gameServer().setReply("/list2/friendlist", testsupport::xmlPlist(friends));
    game.gameServer().setReply("/list2/activitylist",
                               testsupport::xmlPlist("<array>" + activityXml(1, "isuHANA") + activityXml(3, "isuMOMO") + "</array>"));
    // Three players joined with the player's code, all paid for already, so that no payment covers a screen.
    game.gameServer().setReply("/list2/get_apply", "3");
    // The first-purchase offer seen an hour before the campaign's day starts, so that none covers it.
    game.makeSave(e2e::farmSave(5, std::string(kFarmFields) +
                                       " --set lastFirstPaidSaleDate=2026-01-01T08:00:00Z --set lastFirstUserAppliedCount=3"
                                       " --set lastInvitationListID=1 --set lastInvitationCount=3"));
    const fs::path farm = dir.path() / "farm.json";
    ASSERT_EQ(game.runScript("frames 120\ndump " + farm.string() + "\n").status, 0);
    const nlohmann::json farmDump = e2e::dumpOf(farm);
    for (const SocialScreen& screen : kSocialScreens) {
      SCOPED_TRACE(std::string(screen.name) + " at " + device.name);
      const nlohmann::json* button = e2e::findNode(farmDump, "ImageMenuItem", screen.hudButton);
      ASSERT_NE(button, nullptr) << "no HUD button " << screen.hudButton;
      const std::string script = "frames 120\ntap " + e2e::middleOf(*button) + "\n" + centredTaps(screen.then, device.width - 480);
      checkScreen(game, false, script, screen.name, screen.root, screen.boxes, device, screen.arguments);
      if (*screen.wholeEnding) {
        const nlohmann::json shown = e2e::dumpOf(pictures() / (std::string(screen.name) + "-" + device.name + ".json"));
        EXPECT_TRUE(showsTextEnding(shown, screen.wholeEnding)) << "no label reads whole to \"" << screen.wholeEnding << "\"";
      }
    }
  }
}

// What the farm's windows light, mark and answer, screen by screen at both phone widths: a window
// that clears the head-up display shows none of its pictures behind it (`hidden`); a picture that
// looks like a button carries a word or sign on it or beside it (`worded`); a list of the window
// shows each of its rows whole or not at all (`wholeRows`); a tap that is refused says why
// (`says`, a text that must be shown).
struct FarmAnswer {
  FarmScreen screen;
  std::vector<std::string> hidden = {};
  std::vector<std::string> worded = {};
  bool wholeRows = false;
  std::vector<std::string> says = {};
};

const FarmAnswer kFarmAnswers[] = {
    // The bake sale clears the status window and the HUD's buttons from behind its banner.
    {{"bake_sale_alone", -1, "wait 1.5\n", "VLUIBakeSaleLayer", {}, kBakeSaleSave, "", kMarket},
     {"main_status_270.png", "main_status_270_x.png", "quest_icon.png", "fullscreen_full.png"}},
    // The roulette hub's two sale flowers carry their sign.
    {{"roulette_hub_flowers", kRouletteButtonTag, "wait 1.5\n", "VLUIRouletteLayer", {}}, {}, {"sale_percent_icon.png"}},
    // The status menu's maker logo says where it leads.
    {{"status_menu_maker", kStatusWindowTag, "wait 1\n", "VLUIReNameLayer", {}}, {}, {"quaver_logo.png"}},
    // The flying friends' list at rest: whole rows.
    {{"flying_friends_rows", kMarketButtonTag, "wait 1.5\ntapc 372 36\nwait 1.5\n", "VLUIFlyingDecoInventoryLayer", {}},
     {}, {}, true},
    // The block below the farm's land lies beside no land of the farm's: a tap on it says why it
    // cannot be bought.
    {{"expansion_refused", -1, "tapc 262 30\nwait 1\n", "VLUIConfirmLayer", {}}, {}, {}, false,
     {"Buy land next to your farm"}},
};

double overlapArea(const nlohmann::json& a, const nlohmann::json& b) {
  auto v = [](const nlohmann::json& x, int i) { return x[i].get<double>(); };
  const double w = std::min(v(a, 0) + v(a, 2), v(b, 0) + v(b, 2)) - std::max(v(a, 0), v(b, 0));
  const double h = std::min(v(a, 1) + v(a, 3), v(b, 1) + v(b, 3)) - std::max(v(a, 1), v(b, 1));
  return w > 0.75 && h > 0.75 ? w * h : 0;
}

// Whether a box grown by `margin` on every side overlaps another.
bool near(const nlohmann::json& a, const nlohmann::json& b, double margin) {
  nlohmann::json grown = {a[0].get<double>() - margin, a[1].get<double>() - margin, a[2].get<double>() + 2 * margin,
                          a[3].get<double>() + 2 * margin};
  return overlapArea(grown, b) > 0;
}

// The rows of the shown lists under a node that a list's edge cuts: a row's picture neither wholly
// inside the list's box nor wholly outside it.
void cutRows(const nlohmann::json& node, std::vector<std::string>& out) {
  if (!node.value("visible", true)) return;
  if (node.value("kind", "") == "TableView" && node.contains("box") && node.contains("children")) {
    const auto& view = node["box"];
    for (const auto& container : node["children"])
      for (const auto& cell : container.value("children", nlohmann::json::array())) {
        if (cell.value("kind", "") != "TableViewCell" || !cell.value("visible", true)) continue;
        for (const auto& part : cell.value("children", nlohmann::json::array())) {
          if (part.value("kind", "") != "Sprite" || !part.contains("box")) continue;
          const auto& b = part["box"];
          const double area = b[2].get<double>() * b[3].get<double>(), in = overlapArea(b, view);
          if (in > 0 && in < area - 1)
            out.push_back("a row at y " + std::to_string(b[1].get<double>()) + " is cut by its list's edge");
          break;  // the row's first picture is its background
        }
      }
  }
  for (const auto& child : node.value("children", nlohmann::json::array())) cutRows(child, out);
}

TEST(LayoutGame, EveryFarmWindowAnswersWhatLitOrTappedIt) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    const nlohmann::json farmDump = openFarmWindowsFarm(game, device, dir.path());
    ASSERT_FALSE(farmDump.is_null()) << "the farm did not open";
    for (const FarmAnswer& row : kFarmAnswers) {
      const FarmScreen& screen = row.screen;
      SCOPED_TRACE(std::string(screen.name) + " at " + device.name);
      const std::string script = farmScreenScript(game, dir.path(), farmDump, screen, device);
      if (script.empty()) continue;
      checkScreen(game, false, script, screen.name, screen.root, screen.boxes, device, screen.arguments);
      const nlohmann::json shown = e2e::dumpOf(pictures() / (std::string(screen.name) + "-" + device.name + ".json"));
      std::vector<std::pair<std::string, nlohmann::json>> all, words;
      shownPictures(shown, all);
      shownWords(shown, words);
      auto named = [](const std::vector<std::string>& names, const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
      };
      for (const auto& [picture, b] : all) {
        EXPECT_FALSE(named(row.hidden, picture)) << picture << " shows behind the window";
        if (named(row.worded, picture)) {
          const bool worded = std::any_of(words.begin(), words.end(), [&](const auto& w) { return near(b, w.second, 12); });
          EXPECT_TRUE(worded) << picture << " at [" << b[0] << ", " << b[1] << "] carries no word or sign";
        }
      }
      for (const std::string& name : row.worded)
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const auto& p) { return p.first == name; })) << "no " << name << " shown";
      if (row.wholeRows) {
        const nlohmann::json* window = findKindIn(shown, screen.root);
        ASSERT_NE(window, nullptr) << "no " << screen.root;
        std::vector<std::string> cut;
        cutRows(*window, cut);
        EXPECT_TRUE(cut.empty()) << faultsText(cut);
      }
      for (const std::string& text : row.says)
        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const auto& w) { return w.first.starts_with(text); }))
            << "nothing says \"" << text << "\"";
    }
  }
}

// The boxes of the shown nodes of a dump that show a picture, or of the shown labels that read a
// text, as [x, y, w, h].
void shownBoxes(const nlohmann::json& node, const std::string& picture, const std::string& text,
                std::vector<std::array<double, 4>>& out) {
  if (!node.is_object() || !node.value("visible", true) || node.value("opacity", 255) == 0) return;
  const auto boxOf = [](const nlohmann::json& b) {
    return std::array<double, 4>{b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>()};
  };
  if (!picture.empty() && node.value("frame", node.value("image", "")) == picture && node.contains("box"))
    out.push_back(boxOf(node["box"]));
  if (!text.empty() && node.value("kind", "") == "Label" && node.value("text", "") == text && node.contains("ink"))
    out.push_back(boxOf(node["ink"]));
  if (node.contains("children"))
    for (const auto& c : node["children"]) shownBoxes(c, picture, text, out);
}

bool boxesMeet(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  return a[0] < b[0] + b[2] - 0.5 && b[0] < a[0] + a[2] - 0.5 && a[1] < b[1] + b[3] - 0.5 && b[1] < a[1] + a[3] - 0.5;
}

// The world map of twelve friends, two pages of villages, at both phone widths, and of none: its
// houses, ribbons and bottom bar spread over the whole width (a fixed icon or a village stands in
// the right quarter, the bar's buttons about the middle; on the narrower phone an empty page keeps
// its icons' places), no ribbon lies under the exit button, and the page number reads on its own
// plate, clear of the caption above it.
TEST(LayoutGame, TheWorldMapSpreadsOverTheWholeWidthOnBothOfItsPages) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  std::string twelve = "<array>";
  for (int i = 0; i < 12; ++i) {
    const std::string code = "FRND" + std::string(1, char('A' + i)) + "Z";
    twelve += friendXml(code.c_str(), ("Meadow " + std::to_string(i + 1)).c_str(), 0, ("isu" + code).c_str());
  }
  twelve += "</array>";
  struct MapPage {
    const char* name;
    const std::string* friends;
    const char* then;  // taps after the map opens
    const char* page;  // the page number shown
  };
  const std::string none = "<array/>";
  const MapPage pages[] = {{"world_map_page1", &twelve, "", "1/2"},
                           {"world_map_page2", &twelve, "tap 95 30\nwait 1\n", "2/2"},
                           {"world_map_empty", &none, "", "1/1"}};
  for (const Device& device : kDevices)
    for (const MapPage& page : pages) {
      SCOPED_TRACE(std::string(page.name) + " at " + device.name);
      testsupport::ScratchDir dir;
      GameRun game(dir.path());
      game.setDevice(device.name);
      e2e::serveNoFarms(game);
      game.gameServer().setReply("/list2/friendlist", testsupport::xmlPlist(*page.friends));
      game.gameServer().setReply("/list2/activitylist", "error:no_activity");
      game.gameServer().setReply("/list2/get_apply", "0");
      game.makeSave(e2e::farmSave(5, kFarmFields));
      const fs::path farm = dir.path() / "farm.json";
      ASSERT_EQ(game.runScript("frames 120\ndump " + farm.string() + "\n").status, 0);
      const nlohmann::json farmDump = e2e::dumpOf(farm);
      const nlohmann::json* status = e2e::findNode(farmDump, "ImageMenuItem", kStatusWindowTag);
      ASSERT_NE(status, nullptr) << "no status window button";
      const std::string script = "frames 120\ntap " + e2e::middleOf(*status) + "\n" +
                                 centredTaps(std::string("wait 1\ntapc 144 180\nwait 2\n") + page.then, device.width - 480);
      checkScreen(game, false, script, page.name, "WorldMapScene", {{page.page, "", -1, "map_page_number.png"}}, device);
      const nlohmann::json shown = e2e::dumpOf(pictures() / (std::string(page.name) + "-" + device.name + ".json"));
      const nlohmann::json* map = e2e::findKind(shown, "WorldMapScene");
      ASSERT_NE(map, nullptr) << "the world map did not open";
      std::vector<std::array<double, 4>> exits, ribbons, numbers, captions, icons;
      shownBoxes(*map, "exit_button.png", "", exits);
      shownBoxes(*map, "map_icon_title.png", "", ribbons);
      shownBoxes(*map, "", page.page, numbers);
      shownBoxes(*map, "", "World Map", captions);
      for (const char* house : {"map_icon01.png", "map_icon02.png", "map_icon03.png"}) shownBoxes(*map, house, "", icons);
      ASSERT_EQ(exits.size(), 1u);
      ASSERT_EQ(numbers.size(), 1u) << "no page number " << page.page;
      for (const auto& r : ribbons)
        EXPECT_FALSE(boxesMeet(r, exits[0])) << "a village's ribbon at x " << r[0] << " lies under the exit button";
      for (const auto& c : captions) EXPECT_FALSE(boxesMeet(c, numbers[0])) << "the page number runs into the caption";
      if (page.friends != &none || device.width > 480)
        EXPECT_TRUE(std::any_of(icons.begin(), icons.end(), [&](const auto& b) { return b[0] + b[2] > device.width * 0.75; }))
            << "no house stands in the map's right quarter";
      // The four buttons of the bottom bar, about the middle of the screen.
      std::vector<std::array<double, 4>> bar;
      for (const char* b : {"map_button01.png", "map_button04.png"}) shownBoxes(*map, b, "", bar);
      ASSERT_EQ(bar.size(), 2u);
      const double middle = (bar[0][0] + bar[1][0] + bar[1][2]) / 2;
      EXPECT_NEAR(middle, device.width / 2, 16) << "the bottom bar stands off the middle";
    }
}

// The level-up popup of every level whose rewards differ (the levels with items, the last with
// a chapter, the first with jewels alone), at both phone widths: a due fountain pays the ten xp
// that take the player up, and the strip's right arrow is tapped until it hides. At each stop every
// card in the strip stands whole, carries its name and a picture; the left arrow shows when cards
// lie before the strip's first, the right one when they lie after its last; the close button lies
// on the popup; and all the cards the level paid have been seen by name.
TEST(LayoutGame, EveryLevelUpShowsEachOfItsRewardsAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  const nlohmann::json xp =
      nlohmann::json::parse(e2e::fileText(fs::path(MIREL_SOURCE_DIR) / "resources" / "tables" / "XpLvMirel.json"));
  auto requiredXp = [&](int level) {
    for (const auto& row : xp)
      if (row.value("id", 0) == level) return row.value("required_xp", 0);
    return -1;
  };
  constexpr int kStops = 7;  // the strip's first place and six taps on its right arrow
  constexpr int kLevels[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 23, 24};
  const fs::path shots = pictures() / "level_up";
  fs::create_directories(shots);
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    e2e::serveNoFarms(game);
    for (const int level : kLevels) {
      SCOPED_TRACE("level " + std::to_string(level) + " at " + device.name);
      ASSERT_GT(requiredXp(level), 5);
      // The fountain's tap pays and opens its window; a tap on the farm above closes it, and the
      // level-up follows.
      FarmScreen row{"level_up", -1, "wait 1\ntap 240 250\nwait 3\n", "VLLevelUpLayer", {}};
      const std::string save = " --set Lv=" + std::to_string(level - 1) + " --set XP=" + std::to_string(requiredXp(level) - 5);
      row.save = save.c_str();
      row.tiles = {{406, 10, 42, 40, 0, 0}};
      std::string script = farmScreenScript(game, dir.path(), nullptr, row, device);
      ASSERT_FALSE(script.empty());
      const std::string stem = "level" + std::to_string(level) + "-" + device.name;
      for (int stop = 0; stop < kStops; ++stop) {
        const std::string at = (shots / (stem + "-" + std::to_string(stop))).string();
        if (stop > 0) script += centredTaps("tapc 432 86\nwait 1\n", device.width - 480);
        script += "screenshot " + at + ".png\nframes 1\ndump " + at + ".json\n";
      }
      const auto r = game.runScript(script);
      ASSERT_EQ(r.status, 0) << r.log;
      const std::string paid = " rewards paid: ";
      const size_t said = r.log.find("level " + std::to_string(level) + paid);
      ASSERT_NE(said, std::string::npos) << "no level-up to " << level;
      const size_t cards = std::stoul(r.log.substr(r.log.find(paid, said) + paid.size()));
      std::set<std::string> named;
      for (int stop = 0; stop < kStops; ++stop) {
        SCOPED_TRACE("stop " + std::to_string(stop));
        const std::string at = (shots / (stem + "-" + std::to_string(stop))).string();
        const nlohmann::json shown = e2e::dumpOf(at + ".json");
        const auto faults = e2e::layoutFaults(shown, "VLLevelUpLayer", {}, device.width, device.height, at + ".png");
        EXPECT_TRUE(faults.empty()) << faultsText(faults);
        const nlohmann::json* popup = e2e::findKind(shown, "VLLevelUpLayer");
        ASSERT_NE(popup, nullptr) << "no level-up popup";
        const nlohmann::json* strip = findKindIn(*popup, "TableView");
        ASSERT_NE(strip, nullptr);
        std::vector<std::array<double, 4>> backs, closes, arrows;
        shownBoxes(*popup, "levelup.png", "", backs);
        shownBoxes(*popup, "exit_button.png", "", closes);
        ASSERT_EQ(backs.size(), 1u);
        ASSERT_EQ(closes.size(), 1u) << "one close button";
        const auto& [px, py, pw, ph] = backs[0];
        const auto& c = closes[0];
        EXPECT_TRUE(c[0] >= px - 0.75 && c[1] >= py - 0.75 && c[0] + c[2] <= px + pw + 0.75 && c[1] + c[3] <= py + ph + 0.75)
            << "the close button at [" << c[0] << ", " << c[1] << "] stands off the popup";
        // The strip's cards: those in its view whole, each named and drawn.
        const auto& view = strip->at("box");
        const double left = view[0].get<double>(), right = left + view[2].get<double>();
        int first = -1, last = -1;
        for (const auto& container : strip->value("children", nlohmann::json::array()))
          for (const auto& cell : container.value("children", nlohmann::json::array())) {
            if (cell.value("kind", "") != "TableViewCell" || !cell.value("visible", true)) continue;
            const nlohmann::json* card = e2e::findNode(cell, "Sprite", VLLevelUpLayer::kCardTag);
            if (!card) continue;
            const auto& b = card->at("box");
            const double x = b[0].get<double>(), w = b[2].get<double>();
            if (x + w <= left + 0.75 || x >= right - 0.75) continue;  // out of the view
            const int idx = cell.value("idx", -1);
            EXPECT_TRUE(x >= left - 0.75 && x + w <= right + 0.75) << "card " << idx << " at x " << x << " is cut by the strip's edge";
            const nlohmann::json* name = e2e::findNode(*card, "Label", VLLevelUpLayer::kNameTag);
            EXPECT_TRUE(name && !name->value("text", "").empty()) << "card " << idx << " has no name";
            if (name) named.insert(name->value("text", ""));
            std::vector<std::pair<std::string, nlohmann::json>> drawn;
            shownPictures(*card, drawn);
            EXPECT_FALSE(drawn.empty()) << "card " << idx << " (" << (name ? name->value("text", "") : "") << ") shows no picture";
            first = first == -1 ? idx : std::min(first, idx);
            last = std::max(last, idx);
          }
        ASSERT_NE(first, -1) << "the strip shows no card";
        std::vector<std::array<double, 4>> shownArrows;
        shownBoxes(*popup, "arrow_next.png", "", shownArrows);
        bool leftArrow = false, rightArrow = false;
        for (const auto& a : shownArrows) (a[0] + a[2] / 2 < left ? leftArrow : rightArrow) = true;
        EXPECT_EQ(leftArrow, first > 0) << "the left arrow, with card " << first << " first";
        EXPECT_EQ(rightArrow, size_t(last + 1) < cards) << "the right arrow, with card " << last << " last of " << cards;
      }
      EXPECT_EQ(named.size(), cards) << "the strip showed " << named.size() << " of the level's " << cards << " cards by name";
    }
  }
}

// The sale popup opened from the roulette hub's sale card: its sky and hills cover the whole
// screen at both phone widths, with no farm showing beside them.
TEST(LayoutGame, TheSalePopupsBackdropCoversTheScreenAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  const FarmScreen* sale = nullptr;
  for (const FarmScreen& screen : kFarmScreens)
    if (screen.name == std::string("sale_popup")) sale = &screen;
  ASSERT_NE(sale, nullptr);
  for (const Device& device : kDevices) {
    SCOPED_TRACE(device.name);
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    const nlohmann::json farmDump = openFarmWindowsFarm(game, device, dir.path());
    ASSERT_FALSE(farmDump.is_null()) << "the farm did not open";
    const std::string script = farmScreenScript(game, dir.path(), farmDump, *sale, device);
    ASSERT_FALSE(script.empty());
    checkScreen(game, false, script, "sale_popup_backdrop", sale->root, {}, device, sale->arguments);
    const nlohmann::json shown = e2e::dumpOf(pictures() / (std::string("sale_popup_backdrop-") + device.name + ".json"));
    const nlohmann::json* popup = e2e::findKind(shown, "VLSaleLayer");
    ASSERT_NE(popup, nullptr) << "no sale popup";
    std::vector<std::array<double, 4>> backs;
    shownBoxes(*popup, "sale_background.jpg", "", backs);
    ASSERT_EQ(backs.size(), 1u);
    const auto& b = backs[0];
    EXPECT_TRUE(b[0] <= 0.75 && b[1] <= 0.75 && b[0] + b[2] >= device.width - 0.75 && b[1] + b[3] >= device.height - 0.75)
        << "the sale's backdrop [" << b[0] << ", " << b[1] << ", " << b[2] << " x " << b[3] << "] leaves the screen bare";
  }
}

// The windows centred on the screen whose close button stands at their board's top-right corner:
// at both phone widths the button lies on the board's picture, not off it at a wider screen's
// corner.
TEST(LayoutGame, EachCentredWindowsCloseButtonStandsOnItsBoardAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  struct Board {
    const char* screen;  // a row of the farm windows' table
    const char* board;   // the window's picture
  };
  const Board boards[] = {{"quest_list", "quest_menu.png"}, {"level_up_rewards", "levelup.png"}};
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    const nlohmann::json farmDump = openFarmWindowsFarm(game, device, dir.path());
    ASSERT_FALSE(farmDump.is_null()) << "the farm did not open";
    for (const Board& row : boards) {
      SCOPED_TRACE(std::string(row.screen) + " at " + device.name);
      const FarmScreen* screen = nullptr;
      for (const FarmScreen& s : kFarmScreens)
        if (s.name == std::string(row.screen)) screen = &s;
      ASSERT_NE(screen, nullptr);
      const std::string script = farmScreenScript(game, dir.path(), farmDump, *screen, device);
      ASSERT_FALSE(script.empty());
      const std::string name = std::string(row.screen) + "_close";
      checkScreen(game, false, script, name, screen->root, screen->boxes, device, screen->arguments);
      const nlohmann::json shown = e2e::dumpOf(pictures() / (name + "-" + device.name + ".json"));
      const nlohmann::json* window = e2e::findKind(shown, screen->root);
      ASSERT_NE(window, nullptr) << "no " << screen->root;
      std::vector<std::array<double, 4>> backs, closes;
      shownBoxes(*window, row.board, "", backs);
      shownBoxes(*window, "exit_button.png", "", closes);
      ASSERT_EQ(backs.size(), 1u) << "no " << row.board;
      ASSERT_EQ(closes.size(), 1u) << "one close button";
      EXPECT_TRUE(boxesMeet(closes[0], backs[0])) << "the close button at x " << closes[0][0] << " stands off " << row.board
                                                  << " [" << backs[0][0] << " to " << backs[0][0] + backs[0][2] << "]";
    }
  }
}

}  // namespace

// The full farm of the benchmarks, every field ripe under its bubble: a crop bought in the market
// is carried over them by the placement cursor, whose picture of the crop is half-transparent;
// nothing of the map is drawn over it and no bubble shows through it.
TEST(LayoutGame, ThePlacementCursorDrawsAboveTheFullFarmsBubbles) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  const fs::path writer = fs::path(MIREL_BINARY_DIR) / "bench" / "full_farm_save";
  if (!fs::exists(writer)) GTEST_SKIP() << "bench/full_farm_save is not built";
  for (const Device& device : kDevices) {
    SCOPED_TRACE(device.name);
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    ASSERT_EQ(std::system(("'" + writer.string() + "' '" + game.home().string() + "' >/dev/null 2>&1").c_str()), 0);
    game.editSave([](UserData& record) { record.setGold(5000); });
    const fs::path dump = pictures() / (std::string("full_farm_placing-") + device.name + ".json");
    const fs::path picture = pictures() / (std::string("full_farm_placing-") + device.name + ".png");
    // The version gift's OK, the shop button, the first card.
    const float extra = device.width - 480;
    const auto r = game.runScript("frames 120\ntap " + std::to_string(240 + extra / 2) + " 110\nframes 30\ntap " +
                                  std::to_string(452 + extra) + " 28\nframes 40\ntap " + std::to_string(70 + extra / 2) +
                                  " 133\nframes 30\nscreenshot " + picture.string() + "\nframes 1\ndump " + dump.string() + "\n");
    ASSERT_EQ(r.status, 0) << r.log;
    const nlohmann::json scene = e2e::dumpOf(dump);
    const nlohmann::json* cursor = e2e::findNode(scene, "SelectorAnimations", 14);
    ASSERT_NE(cursor, nullptr) << "no placement cursor";
    const nlohmann::json* preview = e2e::findNode(*cursor, "Sprite", 2);
    ASSERT_NE(preview, nullptr) << "the cursor shows no picture of the crop";
    const auto box = preview->at("box");
    // The map's pictures in drawing order; those after the cursor, and the bubbles before it, must
    // keep off its picture.
    std::vector<std::string> over;
    bool after = false;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
      if (&node == cursor) {
        after = true;
        return;
      }
      if (!node.value("visible", true)) return;
      const std::string frame = node.value("frame", node.value("image", ""));
      if ((after || frame == "speech_bubble.png") && !frame.empty() && node.contains("box")) {
        const auto& b = node["box"];
        const double x = std::max(b[0].get<double>(), box[0].get<double>());
        const double y = std::max(b[1].get<double>(), box[1].get<double>());
        const double w = std::min(b[0].get<double>() + b[2].get<double>(), box[0].get<double>() + box[2].get<double>()) - x;
        const double h = std::min(b[1].get<double>() + b[3].get<double>(), box[1].get<double>() + box[3].get<double>()) - y;
        if (w > 1 && h > 1) over.push_back(frame);
      }
      if (node.contains("children"))
        for (const auto& child : node["children"]) walk(child);
    };
    const nlohmann::json* map = e2e::findKind(scene, "TileMap");
    ASSERT_NE(map, nullptr);
    walk(*map);
    EXPECT_TRUE(over.empty()) << over.size() << " pictures drawn over the cursor, the first " << (over.empty() ? "" : over[0]);
  }
}

namespace {

// The shops on a day the game's table runs its sales (Christmas 2026: 30% off three of the
// market's decorations from 18 December, 20% off three jewel packs from the 21st), as a player
// meets them: the market after the sale's own popup closes, on the tables' tab that holds a
// decoration on sale (the chosen tab is drawn larger, its price tag with it); the jewel shop a
// day the jewel sale is the one running. Each tab's price tag lies on its own tab, clear of the
// tabs beside it. The launch's other offers were seen that day.
constexpr const char* kSaleDay = "--clock 2026-12-25T09:00:00Z";
constexpr const char* kSaleDaySeen =
    " --set lastFirstPaidSaleDate=2026-12-25T08:00:00Z --set decoNotificationCount=3 --set invitationNotificationCount=3";
const std::string kMarketSaleDay = kSaleDaySeen;
// The market's sale was taken before: the jewel sale, started since, is the one the record holds.
const std::string kJewelSaleDay = std::string(kSaleDaySeen) + " --set saleDate=2026-12-18T00:00:00Z";
const FarmScreen kSaleTabScreens[] = {
    {"market_sale_day_tables_tab", -1, "tapc 454 298\nframes 60\ntapr 452 28\nwait 1.5\ntapc 271 240\nwait 1\n", "VLUImarketLayer", {},
     kMarketSaleDay.c_str(), kSaleDay},
    {"jewel_shop_sale_day", -1, "tapr 452 296\nwait 1.5\ntapc 240 80\nwait 1\n", "VLUIjewelLayer", {}, kJewelSaleDay.c_str(), kSaleDay},
};

// The tabs' price tags a dump shows, as "tab picture" for each.
std::vector<std::string> taggedTabs(const nlohmann::json& node, const std::string& tab = "") {
  std::vector<std::string> found;
  if (!node.value("visible", true)) return found;
  const std::string frame = node.value("frame", "");
  if (frame == "sale_icon.png" && !tab.empty()) found.push_back(tab);
  if (node.contains("children"))
    for (const auto& child : node["children"])
      for (const std::string& t : taggedTabs(child, frame.empty() || frame == "sale_icon.png" ? tab : frame)) found.push_back(t);
  return found;
}

TEST(LayoutGame, AShopTabsPriceTagStandsOnItsOwnTabOnASaleDay) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  const std::vector<std::vector<std::string>> tagged = {{"tables_icon.png", "nature_icon.png"}, {"heart_icon.png"}};
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    const nlohmann::json farmDump = openFarmWindowsFarm(game, device, dir.path());
    ASSERT_FALSE(farmDump.is_null()) << "the farm did not open";
    for (size_t i = 0; i < std::size(kSaleTabScreens); ++i) {
      const FarmScreen& screen = kSaleTabScreens[i];
      SCOPED_TRACE(std::string(screen.name) + " at " + device.name);
      const std::string script = farmScreenScript(game, dir.path(), farmDump, screen, device);
      checkScreen(game, false, script, screen.name, screen.root, screen.boxes, device, screen.arguments);
      // The sale shows: its tabs carry their tags.
      const nlohmann::json shown = e2e::dumpOf(pictures() / (std::string(screen.name) + "-" + device.name + ".json"));
      std::vector<std::string> tabs = taggedTabs(shown);
      tabs.erase(std::unique(tabs.begin(), tabs.end()), tabs.end());
      EXPECT_EQ(tabs, tagged[i]);
    }
  }
}

// A player with many friends and much news: the friend list of twelve and the activity board of
// six requests, each at rest, show whole rows, none of them half under a list's edge.
TEST(LayoutGame, LongSocialListsShowWholeRowsAtRest) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  std::string friends = "<array>", news = "<array>";
  for (int i = 0; i < 12; ++i) {
    const std::string code = "FRND" + std::string(1, char('A' + i)) + "Z", isu = "isu" + code;
    friends += friendXml(code.c_str(), ("Meadow " + std::to_string(i + 1)).c_str(), i % 2, isu.c_str());
    if (i < 6) news += activityXml(1 + i % 3, isu.c_str());
  }
  friends += "</array>";
  news += "</array>";
  const SocialScreen screens[] = {
      {"friend_list_long", kStatusWindowTag, "wait 1\ntapc 144 180\nwait 2\ntapc 146 30\nwait 1.5\n", "VLUIFriendLayer", {}},
      {"activity_board_long", kMailButtonTag, "wait 2\n", "VLUIActivityLayer", {}},
  };
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    e2e::serveNoFarms(game);
    game.gameServer().setReply("/list2/friendlist", testsupport::xmlPlist(friends));
    game.gameServer().setReply("/list2/activitylist", testsupport::xmlPlist(news));
    game.gameServer().setReply("/list2/get_apply", "0");
    game.makeSave(e2e::farmSave(5, kFarmFields));
    const fs::path farm = dir.path() / "farm.json";
    ASSERT_EQ(game.runScript("frames 120\ndump " + farm.string() + "\n").status, 0);
    const nlohmann::json farmDump = e2e::dumpOf(farm);
    for (const SocialScreen& screen : screens) {
      SCOPED_TRACE(std::string(screen.name) + " at " + device.name);
      const nlohmann::json* button = e2e::findNode(farmDump, "ImageMenuItem", screen.hudButton);
      ASSERT_NE(button, nullptr) << "no HUD button " << screen.hudButton;
      checkScreen(game, false, "frames 120\ntap " + e2e::middleOf(*button) + "\n" + centredTaps(screen.then, device.width - 480),
                  screen.name, screen.root, screen.boxes, device);
    }
  }
}

// Opens a farm window of the table by its row's name, checks it as its row does and returns its
// dump, kept as "<shot>-<device>" (null when it did not open).
nlohmann::json farmWindowShown(const std::string& row, const std::string& shot, const Device& device) {
  const FarmScreen* screen = nullptr;
  for (const FarmScreen& s : kFarmScreens)
    if (s.name == row) screen = &s;
  EXPECT_NE(screen, nullptr) << "no row " << row;
  if (!screen) return nullptr;
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  const nlohmann::json farmDump = openFarmWindowsFarm(game, device, dir.path());
  EXPECT_FALSE(farmDump.is_null()) << "the farm did not open";
  if (farmDump.is_null()) return nullptr;
  const std::string script = farmScreenScript(game, dir.path(), farmDump, *screen, device);
  EXPECT_FALSE(script.empty());
  if (script.empty()) return nullptr;
  checkScreen(game, false, script, shot, screen->root, {}, device, screen->arguments);
  return e2e::dumpOf(pictures() / (shot + "-" + device.name + ".json"));
}

// The sale popup's price on each market card: the caption "Price" stands clear above the number
// it names, a third of its own height between them, so the two read as two lines.
TEST(LayoutGame, TheSalePopupsPriceCaptionStandsClearOfItsNumberAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const Device& device : kDevices) {
    SCOPED_TRACE(device.name);
    const nlohmann::json shown = farmWindowShown("sale_popup", "sale_popup_prices", device);
    ASSERT_FALSE(shown.is_null());
    const nlohmann::json* popup = e2e::findKind(shown, "VLSaleLayer");
    ASSERT_NE(popup, nullptr) << "no sale popup";
    std::vector<std::pair<std::string, nlohmann::json>> words;
    shownWords(*popup, words);
    auto at = [](const nlohmann::json& b, int i) { return b[i].get<double>(); };
    int captions = 0;
    for (const auto& [caption, c] : words) {
      if (caption != "Price") continue;
      ++captions;
      for (const auto& [number, n] : words) {
        const bool below = at(n, 1) < at(c, 1) && at(n, 0) < at(c, 0) + at(c, 2) + 20 && at(n, 0) + at(n, 2) > at(c, 0);
        if (!below || number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        const double gap = at(c, 1) - (at(n, 1) + at(n, 3));
        EXPECT_GE(gap, at(c, 3) / 3) << "\"Price\" at y " << at(c, 1) << " stands " << gap << " points above \"" << number << "\"";
      }
    }
    EXPECT_EQ(captions, 3) << "the three cards each name their price";
  }
}

// The status menu's bars, the maker's "More games" bar among them, name their rows in one type.
TEST(LayoutGame, TheStatusMenusBarsNameTheirRowsInOneTypeAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const Device& device : kDevices) {
    SCOPED_TRACE(device.name);
    const nlohmann::json shown = farmWindowShown("status_menu", "status_menu_type", device);
    ASSERT_FALSE(shown.is_null());
    const nlohmann::json* menu = e2e::findKind(shown, "VLUIReNameLayer");
    ASSERT_NE(menu, nullptr) << "no status menu";
    std::vector<std::array<double, 4>> bars;
    shownBoxes(*menu, "s_menu_bar.png", "", bars);
    std::map<std::string, double> sizes;
    auto onBar = [&](const nlohmann::json& ink) {
      return std::any_of(bars.begin(), bars.end(), [&](const std::array<double, 4>& b) {
        return ink[0].get<double>() >= b[0] && ink[1].get<double>() >= b[1] && ink[0].get<double>() + ink[2].get<double>() <= b[0] + b[2] &&
               ink[1].get<double>() + ink[3].get<double>() <= b[1] + b[3];
      });
    };
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
      if (!node.value("visible", true)) return;
      if (node.value("kind", "") == "Label" && node.contains("ink") && onBar(node["ink"])) {
        sizes[node.value("text", "")] = node.value("fontSize", 0.0);
        return;  // its children are its border
      }
      if (node.contains("children"))
        for (const auto& child : node["children"]) walk(child);
    };
    walk(*menu);
    ASSERT_TRUE(sizes.count("More games")) << "no \"More games\" on a bar";
    for (const auto& [text, size] : sizes)
      EXPECT_NEAR(size, sizes["More games"], 0.01) << "\"" << text << "\" is in another type than \"More games\"";
    EXPECT_GE(sizes.size(), 6u);
  }
}

// The mini-game menu's round buttons stand clear of the screen's edges, none touching the bottom
// a thumb rests on.
TEST(LayoutGame, TheMiniGameMenusButtonsStandClearOfTheScreensEdgesAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  constexpr double kMargin = 2;
  for (const Device& device : kDevices) {
    SCOPED_TRACE(device.name);
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    game.makeSave(e2e::farmSave(5, std::string(kFarmFields) + kMiniGameStock + kMiniGameMenu));
    const fs::path farm = dir.path() / "farm.json", menu = dir.path() / "menu.json";
    ASSERT_EQ(game.runScript("frames 120\ndump " + farm.string() + "\n").status, 0);
    const nlohmann::json farmDump = e2e::dumpOf(farm);
    const nlohmann::json* button = e2e::findNode(farmDump, "ImageMenuItem", kMiniGameButtonTag);
    ASSERT_NE(button, nullptr) << "no mini-game button";
    ASSERT_EQ(game.runScript("frames 120\ntap " + e2e::middleOf(*button) + "\nwait 1.5\ndump " + menu.string() + "\n").status, 0);
    std::vector<std::pair<std::string, nlohmann::json>> all;
    shownPictures(e2e::dumpOf(menu), all);
    int seen = 0;
    for (const auto& [picture, b] : all) {
      if (picture != "play.png" && picture != "help.png") continue;
      ++seen;
      const double x = b[0].get<double>(), y = b[1].get<double>(), w = b[2].get<double>(), h = b[3].get<double>();
      EXPECT_TRUE(x >= kMargin && y >= kMargin && x + w <= device.width - kMargin && y + h <= device.height - kMargin)
          << picture << " [" << x << ", " << y << ", " << w << " x " << h << "] touches the screen's edge";
    }
    EXPECT_GE(seen, 2) << "the menu shows its play and help buttons";
  }
}

}  // namespace
