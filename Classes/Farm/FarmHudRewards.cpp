// Every change of the player's coins, jewels and XP on the farm: the value changes in the record
// (XP through the level rules) and a "+n" label with its icon rises from the placement cursor
// while the matching figure of the status window swells; statusUp2 refreshes the whole window.
#include "Farm/FarmHud.h"

#include <cstdint>
#include <limits>
#include <string>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "Farm/FarmContext.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLTileBaseClass.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/ProgressNode.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "engine/TileMap.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace {

// Books gains and costs in the player's record and shows them on the farm. statusUp, statusJewel
// and statusUpMirel share one path: makeFlyer puts an empty group on the scene, addIcon and
// addFlyerText fill it, launchFlyer sends it off, and statusUp2 brings the status window in line
// with the record. The group must be filled before it is launched, and the record changed before
// statusUp2 reads it. Without a player's record the three do nothing; without a status window the
// record still changes.
constexpr const char* kLog = "farm";
// The rise of the group and the fade of its children both last this long, so the group leaves just
// as its children have faded out.
constexpr float kFlyerSeconds = 2.0f;
constexpr float kFlyerRise = 64;
constexpr float kFlyerFontSize = 28;
constexpr int kStatusCoinLabelTag = VLTileBaseClass::kStatusCoinLabelTag;
constexpr int kStatusJewelLabelTag = VLTileBaseClass::kStatusJewelLabelTag;
constexpr int kStatusLevelLabelTag = VLTileBaseClass::kStatusLevelLabelTag;
constexpr int kStatusXpBarTag = VLTileBaseClass::kStatusXpBarTag;
constexpr int kStatusXpTextTag = VLTileBaseClass::kStatusXpTextTag;
constexpr int kLastLevelShown = VLTileBaseClass::kLastLevelShown;

// The minus sign comes from the number itself: 5 gives "+5", and -5 gives the prefix followed by
// "-5".
std::string signedText(int v, const char* nonPositivePrefix) {
  return v >= 1 ? "+" + std::to_string(v) : nonPositivePrefix + std::to_string(v);
}

void addIcon(eng::Node* flyer, std::string_view name, eng::Vec2 at, float scale) {
  auto s = VLUtil::pictureOrEmpty(name);
  s->setPosition(at);
  s->setScale(scale);
  flyer->addChild(s.get());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The rising group

fnd::RefPtr<eng::Node> FarmHud::makeFlyer() {
  VLTileBaseClass& scene = *ctx_.scene;
  auto flyer = eng::Sprite::create();
  eng::Vec2 at(VLUtil::winSize().width / 2, VLUtil::winSize().height / 2);
  // The cursor's position is in its parent's space, so it goes through world space into the
  // scene's. A cursor that is missing or has no parent leaves the group at the middle of the
  // window.
  if (ctx_.waku_ && ctx_.waku_->parent())
    at = scene.convertToNodeSpace(ctx_.waku_->parent()->convertToWorldSpace(ctx_.waku_->position()));
  flyer->setPosition(at);
  // The group is on the scene from here on, so a caller has to end with launchFlyer, which sees to
  // its removal.
  scene.addChild(flyer.get(), VLTileBaseClass::kGainZ);
  return flyer;
}

void FarmHud::addFlyerText(eng::Node* flyer, const std::string& text, eng::Vec2 at) {
  const std::string font = ctx_.user_ ? ctx_.user_->defaultFontName() : VLUtil::defaultFontName();
  auto shadow = eng::TextLabel::create(text, font, kFlyerFontSize);
  shadow->setColor({0, 0, 0});
  // Anchored at the left middle, the text grows to the right, so a longer number does not run back
  // over the icon.
  shadow->setAnchorPoint({0, 0.5f});
  shadow->setPosition(at + eng::Vec2(1, -1));
  flyer->addChild(shadow.get(), 0);
  auto label = eng::TextLabel::create(text, font, kFlyerFontSize);
  label->setColor({255, 255, 255});
  label->setAnchorPoint({0, 0.5f});
  label->setPosition(at);
  flyer->addChild(label.get(), 1);
}

void FarmHud::launchFlyer(eng::Node* flyer) {
  // statusUp(0, 0) ends here with nothing to show, for instance when a plowed cell is tapped. The
  // callers hold a reference, so the group outlives its removal.
  if (flyer->childrenCount() == 0) {
    flyer->removeFromParent();
    return;
  }
  for (const auto& child : flyer->children()) child->runAction(eng::FadeTo::create(kFlyerSeconds, 0).get());
  flyer->runAction(eng::Sequence::create({eng::MoveTo::create(kFlyerSeconds, flyer->position() + eng::Vec2(0, kFlyerRise)),
                                          eng::RemoveSelf::create()})
                       .get());
}

void FarmHud::pulseStatusLabel(int tag, const std::string& text) {
  eng::Node* window = statusWindow();
  auto* label = window ? dynamic_cast<eng::TextLabel*>(window->getChildByTag(tag)) : nullptr;
  if (!label) return;
  // A second reward may come while the label is still swollen from the first. Stopping the old
  // sequence keeps two from scaling one label, and its unwritten text is no loss, since the new
  // text is the later balance.
  label->stopAllActions();
  // The callback holds its own reference, so the label it writes to still exists when it runs.
  fnd::RefPtr<eng::TextLabel> keep(label);
  label->runAction(eng::Sequence::create({eng::ScaleTo::create(0, 1.1f), eng::CallFunc::create([keep, text] {
                                            // statusUp2 runs right after the pulse is started and
                                            // may have written the same figure already.
                                            if (keep->string() != text) keep->setString(text);
                                          }),
                                          eng::DelayTime::create(0.2f), eng::ScaleTo::create(0.1f, 1.0f)})
                       .get());
}

// ---------------------------------------------------------------------------------------------
// Coins, jewels and XP

void FarmHud::statusUp(int xp, int upGold) {
  UserData* d = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!d) return;
  fnd::RefPtr<eng::Node> flyer = makeFlyer();
  if (xp > 0) {
    addIcon(flyer.get(), "xp_small.png", {-20, 0}, 2.0f);
    addFlyerText(flyer.get(), "+" + std::to_string(xp), {5, 0});
    VLUtil::addXP(xp);
  }
  // A negative amount is a cost: with 200 coins and upGold -50 the label reads " -50", the balance
  // becomes 150 and the total spent grows by 50.
  if (upGold != 0) {
    addIcon(flyer.get(), "coin_large.png", {-20, 30}, 1.0f);
    addFlyerText(flyer.get(), signedText(upGold, " "), {0, 30});
    d->setGold(balance::sum(d->Gold(), upGold, "the coin balance"));
    // For a cost the amount is widened to 64 bits before its sign is turned, because the lowest
    // int has no positive counterpart.
    if (upGold >= 1) d->setTotal_coin_gained(balance::sum(d->total_coin_gained(), upGold, "the coins gained"));
    else d->setTotal_coin_spent(balance::sum(d->total_coin_spent(), -int64_t(upGold), "the coins spent"));
    pulseStatusLabel(kStatusCoinLabelTag, std::to_string(d->Gold()));
  }
  launchFlyer(flyer.get());
  statusUp2();
}

void FarmHud::statusJewel(int xp, int jewel) {
  UserData* d = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!d) return;
  fnd::RefPtr<eng::Node> flyer = makeFlyer();
  if (xp != 0) {
    VLUtil::addXP(xp);
    addFlyerText(flyer.get(), "+" + std::to_string(xp), {38, 8});
  }
  if (jewel != 0) {
    addIcon(flyer.get(), "heart_large.png", {-20, 30}, 0.6f);
    addFlyerText(flyer.get(), signedText(jewel, ""), {0, 30});
    // The whole 64-bit balance is changed; spending more than it holds leaves 0.
    const int64_t held = balance::sum(d->Jewel(), jewel, "the jewel balance");
    // With 3 jewels held and a cost of 5 the sum is -2 and 0 is stored, while the total spent
    // still grows by the full 5.
    d->setJewel(held < 0 ? 0 : held);
    if (jewel >= 1) d->setTotal_jewel_gained(balance::sum(d->total_jewel_gained(), jewel, "the jewels gained"));
    else d->setTotal_jewel_spent(balance::sum(d->total_jewel_spent(), -int64_t(jewel), "the jewels spent"));
    pulseStatusLabel(kStatusJewelLabelTag, std::to_string(d->Jewel()));
  }
  launchFlyer(flyer.get());
  statusUp2();
}

// Only the XP changes in the record here; the count of food is shown but not stored.
void FarmHud::statusUpMirel(int count, int withXP, TileData* tile) {
  if (!ctx_.user_ || !ctx_.user_->status()) return;
  fnd::RefPtr<eng::Node> flyer = makeFlyer();
  if (withXP > 0) {
    addIcon(flyer.get(), "xp_small.png", {-20, 0}, 2.0f);
    addFlyerText(flyer.get(), "+" + std::to_string(withXP), {5, 0});
    VLUtil::addXP(withXP);
  }
  if (count != 0 && tile) {
    const fnd::Value& foods = ctx_.user_->foodArrayPlist();
    // The first row whose id equals the tile's ID gives the icon. Without a match no food label
    // appears, and the group carries the XP alone or leaves empty.
    for (size_t i = 0; i < foods.count(); ++i) {
      const fnd::Value& row = foods.at(i);
      if (row.get("id").intValue() != tile->ID()) continue;
      addIcon(flyer.get(), row.get("sprite_file").stringValue(), {-20, 30}, 0.4f);
      addFlyerText(flyer.get(), "+" + std::to_string(count), {5, 30});
      break;
    }
  }
  launchFlyer(flyer.get());
  statusUp2();
}

// ---------------------------------------------------------------------------------------------
// The status window's refresh

void FarmHud::statusUp2() {
  eng::Node* window = statusWindow();
  UserData* d = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!window || !d) return;
  auto text = [window](int tag) { return dynamic_cast<eng::TextLabel*>(window->getChildByTag(tag)); };
  if (auto* coins = text(kStatusCoinLabelTag); coins && coins->string() != std::to_string(d->Gold()))
    coins->setString(std::to_string(d->Gold()));
  if (auto* jewels = text(kStatusJewelLabelTag); jewels && jewels->string() != std::to_string(d->Jewel()))
    jewels->setString(std::to_string(d->Jewel()));
  updateCropText();

  const float percentage = xpPercentage();
  if (eng::Node* bar = window->getChildByTag(kStatusXpBarTag)) bar->setPercentage(percentage);
  auto* level = text(kStatusLevelLabelTag);
  auto* xpText = text(kStatusXpTextTag);
  // Past the last level shown, a fixed text replaces the number and the XP text is blanked; debug
  // mode keeps the real figures.
  if (d->Lv() > kLastLevelShown && !d->DebugMode()) {
    if (level) level->setString(fnd::localized("fa1_text3"));
    if (xpText) xpText->setString("");
  } else {
    if (level) level->setString("Lv " + std::to_string(d->Lv()));
    // The text stops at 99 while the bar may fill: 57.8 is cut to 57, and 100 or more shows as 99.
    const int shown = percentage >= 100 ? 99 : int(percentage);
    if (xpText) xpText->setString("XP " + std::to_string(shown) + "%");
  }
}

// ---------------------------------------------------------------------------------------------
// The scene's operations of the reward display

void VLTileBaseClass::statusUp(int xp, int upGold) { hud_->statusUp(xp, upGold); }
void VLTileBaseClass::statusJewel(int xp, int jewel) { hud_->statusJewel(xp, jewel); }
void VLTileBaseClass::statusUpMirel(int count, int withXP, TileData* tile) { hud_->statusUpMirel(count, withXP, tile); }
void VLTileBaseClass::statusUp2() { hud_->statusUp2(); }
