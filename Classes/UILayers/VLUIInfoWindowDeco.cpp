// The function and character decoration windows: the decoration's picture, name and text, and for
// timed decorations the countdown to the next full reward.
#include "Data/TileData.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLUIInfoWindow.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "foundation/Bundle.h"

namespace {

// Builds the panels for function and character decorations, which differ mainly in where their
// words and pictures come from. A function decoration is read wholly from the farm tables and has
// a countdown only if it has a period. A character takes name, card and quote from the character
// table and gets a countdown in every case. Both set the clock and the reward before the countdown
// is added, hand the panel to the shared opening step, and then save.
constexpr eng::Color3B kBlack{0, 0, 0};
// Where a timed decoration's ornament stands in its panel.
constexpr float kTimedOrnamentX = 274;

// The anchor is the left-middle point, so positions given to these labels are their left edges.
fnd::RefPtr<eng::TextLabel> text(const std::string& s, float size) {
  auto l = eng::TextLabel::create(s, VLUtil::defaultFontName(), size);
  l->setColor(kBlack);
  l->setAnchorPoint({0, 0.5f});
  return l;
}

// The size is fixed, so long text wraps inside it instead of widening the label. The anchor is
// left to the caller, unlike in text().
fnd::RefPtr<eng::TextLabel> box(const std::string& s, eng::Size size, eng::VAlign v) {
  auto l = eng::TextLabel::create(s, size, eng::HAlign::Left, v, VLUtil::defaultFontName(), 12);
  l->setColor(kBlack);
  return l;
}

void addSprite(eng::Node* panel, const char* file, eng::Vec2 at, float scale = 1.0f) {
  auto s = VLUtil::ccSpriteDirectWithFile(file);
  // A picture that cannot be loaded is left out, and the panel opens without it.
  if (!s) return;
  s->setScale(scale);
  s->setPosition(at);
  panel->addChild(s.get(), 1);
}

// The character's row of the character table, or null.
fnd::Value charaRow(User& user, int id) {
  // Works on a copy and returns the row by value, so the result stays valid after the local array
  // is gone. A table read here is not stored on the user.
  fnd::Array rows;
  if (user.charaArrayPlist().isArray()) rows = *user.charaArrayPlist().array();
  if (rows.empty())
    if (DataTableSource* t = VLUtil::sharedPlist()) rows = t->getPlistArray("CharaMirel");
  if (const fnd::Value* r = fnd::coll::firstWhere(rows, "id", id)) return *r;
  return {};
}

}  // namespace

// Returns an empty reference when initialisation fails, so the caller must test it;
// charaDecoInfoWindow follows the same rule.
fnd::RefPtr<VLUIInfoWindow> VLUIInfoWindow::functionDecoInfoWindow(VLTileBaseClass* farm, VLMapUtility* mapU,
                                                                   TileData* tile) {
  auto w = fnd::makeRef<VLUIInfoWindow>();
  if (!w->initFunctionWindowWithLayer(farm, mapU, tile)) return {};
  return w;
}

fnd::RefPtr<VLUIInfoWindow> VLUIInfoWindow::charaDecoInfoWindow(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile) {
  auto w = fnd::makeRef<VLUIInfoWindow>();
  if (!w->initCharaWindowWithLayer(farm, mapU, tile)) return {};
  return w;
}

bool VLUIInfoWindow::initFunctionWindowWithLayer(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile) {
  if (!openCommon(farm, mapU, tile)) return false;
  eng::Sprite* p = makePanel();
  const eng::Size ps = p->contentSize();
  const eng::Size win = VLUtil::winSize();
  const FarmTables& tables = mapU->tables();
  const int id = tile->ID();
  const int code = tables.itemInt(id, "effect_code");
  time_ = tile->Time();
  timeLeft_ = tile->TimeLeft();
  // The reward is a fixed amount, so both ends of the harvest range are equal. Effect code 1 takes
  // it from regular_xp, any other code from regular_coin.
  minHarvest_ = maxHarvest_ = tables.itemInt(id, code == 1 ? "regular_xp" : "regular_coin");
  User* user = farm->user();
  UserLanguage* lang = user->language();
  // A period under one second means there is nothing to count down. This choice decides the name's
  // size and place, the countdown, the ornament and the description's position.
  const bool timed = tables.itemInt(id, "seconds") >= 1;
  if (auto picture = VLUtil::animationDecoWithFile(tables.itemString(id, "thmb_file"))) {
    // Its box ends where the name and the countdown begin.
    picture->setScale(0.54f);
    picture->setPosition({46, 49});
    p->addChild(picture.get(), 1, 1);
  }
  // Texts are looked up by a column name that depends on the player's language; with no language
  // set, the English column is used.
  const std::string name = tables.itemString(id, lang ? lang->name() : "name_en");
  if (!timed) {
    auto label = text(name, 18);
    label->setPosition({90, ps.height * 0.5f});
    p->addChild(label.get(), 1);
  } else if (!name.empty()) {
    auto label = text(name, 12);
    label->setPosition({90, 64});
    p->addChild(label.get(), 1);
  }
  if (timed) {
    addCountdown(p, 102);
    // The icon must follow the same test on the effect code as the reward above, or XP would be
    // shown as coins.
    if (code == 1) addSprite(p, "xp_small.png", {93, 34});
    else addSprite(p, "coin_small.png", {95, 32});
    // The ornament parts the countdown, which may read "Reward 100: 23 h 59 m 59 s", from the
    // description; both stand right of the longest countdown, in the panel at any screen width.
    addSprite(p, "vert_fleuron_1.png", {kTimedOrnamentX, win.height * 0.156f}, 0.8f);
  }
  auto description = box(tables.itemString(id, lang ? lang->description() : "description_en"), {145, 60}, eng::VAlign::Top);
  description->setAnchorPoint({0, 1});
  // The anchor is the top-left corner, so 53 is the upper edge. A timed text starts at 274 + 14 =
  // 288 and ends at 288 + 145 = 433; an untimed one runs from 215 to 360.
  description->setPosition({timed ? kTimedOrnamentX + 14 : 215.0f, 53});
  p->addChild(description.get(), 1);
  finishOpening(p, kPanelTag, timed, false);
  saveGame();  // what the tap paid just before the window opened
  return true;
}

bool VLUIInfoWindow::initCharaWindowWithLayer(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile) {
  if (!openCommon(farm, mapU, tile)) return false;
  eng::Sprite* p = makePanel();
  const eng::Size ps = p->contentSize();
  const FarmTables& tables = mapU->tables();
  const int id = tile->ID();
  time_ = tile->Time();
  timeLeft_ = tables.itemInt(id, "seconds");
  // Characters pay coins only, so there is no effect code to test and the coin icon below is
  // fixed.
  minHarvest_ = maxHarvest_ = tables.itemInt(id, "regular_coin");
  User* user = farm->user();
  UserLanguage* lang = user->language();
  const fnd::Value row = charaRow(*user, id);
  if (auto card = VLUtil::animationDecoWithFile(row.get("card_sprite_file").stringValue())) {
    card->setScale(0.38f);
    card->setPosition({ps.width * 0.13f, ps.height * 0.54f});
    p->addChild(card.get(), 1, 1);
  }
  auto name = text(row.get(fnd::Value(lang ? lang->name() : "name_en")).stringValue(), 12);
  name->setPosition({ps.width * 0.1875f, ps.height * 0.703f});
  p->addChild(name.get(), 1);
  // The bar's place is given as shares of the panel's size here, replacing the default of 140, 48.
  addCountdown(p, 102, {ps.width * 0.29f, ps.height * 0.527f});
  addSprite(p, "coin_small.png", {95, 32});
  addSprite(p, "vert_fleuron_1.png", {ps.width * 0.5f, ps.height * 0.55f}, 0.8f);
  // The column is built from the language prefix: "en" gives char_quote_en, which is also used
  // when no language is set.
  const std::string quote = row.get(fnd::Value("char_quote_" + (lang ? lang->prefix() : std::string("en")))).stringValue();
  auto label = box("\"" + quote + "\"", {150, 60}, eng::VAlign::Center);
  // The box is centred on y = 50 and its text is centred within it, so short and long quotes share
  // the same middle line.
  label->setAnchorPoint({0, 0.5f});
  label->setPosition({264, 50});
  p->addChild(label.get(), 1);
  finishOpening(p, kPanelTag, true, false);
  saveGame();  // what the tap paid just before the window opened
  return true;
}
