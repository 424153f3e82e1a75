/*
 * Shows the player's standing in a past event and pays its rank reward. Opening the page sends two
 * independent requests, for points and for rank, whose replies fill the labels. A claim is a
 * separate chain: getReward asks for the rank again, downloadRankingSelfComplete finds the
 * player's row, requestEventStatusComplete takes the tiers from the event record, and
 * receiveReward credits and records. claiming_ is set when the chain's first request goes out and
 * cleared where the chain ends, and nothing is credited before both replies have passed their
 * bounds checks.
 */
#include "MiniGame/EventRank.h"
#include "Data/BalanceSum.h"
#include "Events/VLLimitedEventLayerTeamResult.h"

#include <algorithm>

#include "Data/UserData.h"
#include "Events/VLLimitedEventRankingPage.h"
#include "Events/VLLimitedEventReward.h"
#include "Farm/VLWindowUtility.h"
#include "MiniGame/FarmReturn.h"
#include "TablePayoutBounds.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {
constexpr const char* kLog = "LimitedEvent";
}

fnd::RefPtr<VLLimitedEventLayerTeamResult> VLLimitedEventLayerTeamResult::layerWithLayer(VLUILayer* opener, int eventId,
                                                                                        int minigameType, int) {
  auto page = fnd::makeRef<VLLimitedEventLayerTeamResult>();
  if (!page->initWithLayer(opener, eventId, minigameType)) return nullptr;
  return page;
}

bool VLLimitedEventLayerTeamResult::initWithLayer(VLUILayer* opener, int eventId, int minigameType) {
  if (!initPage(opener)) return false;
  // The event id is set before anything else is built: the claimed check, the points request and
  // the later claim all read it.
  previousEventID_ = eventId;
  previousMinigameType_ = minigameType;
  addCloseButton(kCloseTag);
  UserData* st = VLUtil::sharedUserData();
  addPicture(minigameType == 0 ? "mode_basic.png" : "mode_trick.png", at(0.2f, 0.1f), 10);
  if (eng::Sprite* slider = addPicture("icon_slider.png", at(0.5f, 0.86f), 1)) slider->setScale(0.86f);
  // The title stands on the banner, above the slider's coin, as on the event's top page. It names
  // the festival as the player knows it, the last one: the server's event number means nothing to
  // a player.
  addOutlined(fnd::localized("limited_event55"), 18, kBlack, kWhite, {0.5f, 0.5f},
              at(0.5f, 0.92f), 25);
  if (eng::Sprite* banner = addPicture("top_banner.png", at(0.5f, 0.92f), 1))
    if (VLUtil::isPad() && !eng::Director::shared().profile().retinaCapable) banner->setScaleX(0.85f);
  // The rank line says "Rank 7" by itself, so it stands where the other rows put their caption.
  rankLabel_ = addPlain("---", 20, kBlack, {0, 0.5f}, at(0.32f, 0.67f), 25);
  addOutlined(fnd::localized("limited_event62"), 20, kBlack, kWhite, {0, 0.5f}, at(0.32f, 0.55f), 10);
  eventProgressLabel_ = addPlain("---", 20, kBlack, {1, 0.5f}, at(0.7f, 0.55f), 25);
  addOutlined(fnd::localized("limited_event61"), 20, kBlack, kWhite, {0, 0.5f}, at(0.32f, 0.43f), 10);
  addOutlined(std::to_string(st ? st->miniGameEventPlayDestroyed() : 0), 20, kBlack, kWhite, {1, 0.5f},
              at(0.7f, 0.43f), 25);
  const eng::DeviceProfile& p = eng::Director::shared().profile();
  // On a retina phone 480 points wide the two right-hand buttons move in from 0.9 to 0.83 of the
  // width. The reward button copies the ranking button's x, so the two stay in one column.
  const bool phone480 = p.retinaCapable && !VLUtil::isPad() && VLUtil::winSize().width == 480;
  eng::ImageMenuItem* ranking = addButton("button_yellow_x.png", kRankingTag, [this] { pushRankingMenu(); },
                                          fnd::localized("limited_event5"), 12);
  ranking->setPosition(at(phone480 ? 0.83f : 0.9f, 0.67f));
  // The claim is a button with its words on it, as the ranking's, its jewel at the left end.
  eng::ImageMenuItem* reward = addButton("button_yellow_x.png", kRewardTag, [this] { getReward(); },
                                         fnd::localized("limited_event34"), 12);
  if (fnd::RefPtr<eng::Sprite> gem = VLUtil::ccSpriteWithFile("event_hearts_button.png")) {
    const eng::Size plate = reward->contentSize(), gemSize = gem->contentSize();
    // Scales the jewel to nine tenths of the plate's height. A plate 30 high and a picture 54 high
    // give 27 / 54 = 0.5; a picture of height 0 is left unscaled to avoid dividing by it.
    if (gemSize.height > 0) gem->setScale(plate.height * 0.9f / gemSize.height);
    // Over the plate's rounded end, clear of the words.
    gem->setPosition(-plate.height * 0.15f, plate.height / 2);
    reward->addChild(gem.get(), 5);
  }
  reward->setPosition({ranking->position().x, at(0, 0.12f).y});
  // An event claimed earlier opens with its button already shut; the key is the event id that
  // receiveReward writes.
  if (st && st->eventReceivedData().contains(fnd::Value(previousEventID_))) showClaimed();

  // Without a client neither request is sent, and both labels keep their dashes.
  if (NetworkClass* net = VLUtil::sharedNetWork()) {
    requestPoints();
    rankLabel_->setString(fnd::localized("limited_event7"));
    auto rank = lifetime_.guard([this](std::optional<fnd::Value> r) { loadUserRankingComplete(r); });
    net->beginAsyncLimitedEventRankingSelf([rank](std::optional<fnd::Value> r) { rank(std::move(r)); }, eventId);
  }
  return true;
}

// Serves the opening of the page and the retry offered by getUserPointComplete. The dashes are put
// back first, so that an old text is not taken for the new answer.
void VLLimitedEventLayerTeamResult::requestPoints() {
  NetworkClass* net = VLUtil::sharedNetWork();
  if (!net) return;
  if (eventProgressLabel_) eventProgressLabel_->setString("---");
  auto point = lifetime_.guard([this](std::optional<fnd::Value> r) { getUserPointComplete(r); });
  net->beginAsyncGettingPoint([point](std::optional<fnd::Value> r) { point(std::move(r)); }, previousEventID_);
}

// No usable point value leads to pointsNotLoaded, which is given requestPoints as the way to ask
// again.
void VLLimitedEventLayerTeamResult::getUserPointComplete(const std::optional<fnd::Value>& reply) {
  UserData* st = VLUtil::sharedUserData();
  const std::optional<int> point = ownEventPoint(st, reply);
  if (!point) {
    pointsNotLoaded(eventProgressLabel_, [this] { requestPoints(); });
    return;
  }
  // Only shown: the player's points of the running event stay as they are.
  if (eventProgressLabel_) eventProgressLabel_->setString(std::to_string(*point));
}

void VLLimitedEventLayerTeamResult::loadUserRankingComplete(const std::optional<fnd::Value>& reply) {
  // When no own rank could be taken from the reply, 0 is stored, so that a rank left from an
  // earlier reply is not shown as this event's.
  if (!takeOwnRank(reply))
    if (UserData* st = VLUtil::sharedUserData()) st->setLimitedEventRanking(0);
  updateRankingLabel();
}

void VLLimitedEventLayerTeamResult::updateRankingLabel() {
  std::lock_guard lock(lock_);
  UserData* st = VLUtil::sharedUserData();
  if (rankLabel_ && st) {
    // The label starts at 0.32 of the width and may take 0.38, so it ends at 0.70, where the
    // values in the rows below end. On a page 500 wide that is 190; a line of 250 is scaled to 190
    // / 250 = 0.76, and a shorter one goes back to 1.
    rankLabel_->setString(rankText(st->limitedEventRanking()));
    // A long rank line shrinks to its row, clear of the ranking button.
    const float column = 0.38f * pageSize().width, w = rankLabel_->contentSize().width;
    rankLabel_->setScale(w > column && w > 0 ? column / w : 1);
  }
}

// Rewrites the words on all three pictures of the button, since the disabled one is what shows
// once the button is shut. It serves the opening of the page as well as a fresh claim.
void VLLimitedEventLayerTeamResult::showClaimed() {
  auto* reward = dynamic_cast<eng::ImageMenuItem*>(menu()->getChildByTag(kRewardTag));
  if (!reward) return;
  for (eng::Node* picture : {reward->normalImage(), reward->selectedImage(), reward->disabledImage()}) {
    auto* label = picture ? dynamic_cast<eng::TextLabel*>(picture->getChildByTag(kButtonTextTag)) : nullptr;
    if (!label) continue;
    // Within the room the words it replaces had.
    const float room = std::max(label->contentSize().width * label->scaleX(), 1.0f);
    label->setScale(1);
    label->setString(fnd::localized("limited_event_received"));
    // Dark as the words it replaces: the shut button's light words would not read on the sky.
    label->setColor(kBlack);
    const float w = label->contentSize().width;
    if (w > room && w > 0) label->setScale(room / w);
  }
  reward->setEnabled(false);
}

void VLLimitedEventLayerTeamResult::getReward() {
  UserData* st = VLUtil::sharedUserData();
  // A claim under way is not started twice.
  if (!st || claiming_) return;
  beginNowLoading();
  // The record is checked again here, not just when the page opens, so a claimed event ends with a
  // message and no request.
  if (st->eventReceivedData().contains(fnd::Value(previousEventID_))) {
    disableLayer();
    beginAlertMessage(std::string(), fnd::localized("n92title"), [this] { enableLayer(); });
    endNowLoading();
    return;
  }
  NetworkClass* net = VLUtil::sharedNetWork();
  if (!net) {
    downloadRankingSelfComplete(std::nullopt);
    return;
  }
  // Set before the request goes out, so that a second tap finds it. The paths that end the chain
  // clear it; a new way out must do so too, or the button stays dead while this page lives.
  claiming_ = true;
  // The rank is asked for again instead of using the one on the label: the payment depends on a
  // fresh row that passes rowRefusal, while the label's rank is only for display.
  auto done = lifetime_.guard([this](std::optional<fnd::Value> r) { downloadRankingSelfComplete(r); });
  net->beginAsyncLimitedEventRankingSelf([done](std::optional<fnd::Value> r) { done(std::move(r)); }, previousEventID_);
}

// Ends the chain before payment. With closes set, confirming the message leaves the page,
// otherwise it frees the page for another try.
void VLLimitedEventLayerTeamResult::claimFailed(const char* title, const char* content, bool closes) {
  claiming_ = false;
  endNowLoading();
  disableLayer();
  beginAlertMessage(fnd::localized(title), fnd::localized(content), [this, closes] {
    if (closes) quitLayer();
    else enableLayer();
  });
}

// A rank of 0 is the server's "no rank": under the tier rule it would pick the first tier.
std::optional<std::string> VLLimitedEventLayerTeamResult::rowRefusal(const fnd::Value& row) {
  // The bounds are tested before the rank's lower limit, and the first objection found is the one
  // returned for the log.
  if (auto beyond = tables::replyBeyondBounds("event rank", row)) return beyond;
  if (row.get("rank").intValue() < 1) return "rank " + row.get("rank").stringValue() + " is no place in the ranking";
  return std::nullopt;
}

void VLLimitedEventLayerTeamResult::downloadRankingSelfComplete(const std::optional<fnd::Value>& reply) {
  std::lock_guard lock(lock_);
  UserData* st = VLUtil::sharedUserData();
  const fnd::Value* own = nullptr;
  // The reply is a list that may hold other players, so the own row is found by user code. An
  // empty code matches nothing; without that test it would match a row that has no code. The
  // pointer refers into the reply and is used only during this call.
  if (reply && reply->array() && st)
    for (const fnd::Value& row : *reply->array())
      if (!st->userCode().empty() && row.get("code").stringValue() == st->userCode()) {
        own = &row;
        break;
      }
  const std::optional<std::string> refused = own ? rowRefusal(*own) : std::nullopt;
  if (refused) fnd::logError(kLog, "the claim's rank reply is refused: ", *refused, "; nothing is paid");
  // Three outcomes part here: an unusable reply or refused row shows the connection error and
  // leaves the page, an own row goes on to the event record, and a good list without the player's
  // row ends below with a message and no payment.
  if (!reply || !reply->array() || !st || refused) {
    claiming_ = false;
    endNowLoading();
    disableLayer();
    fnd::RefPtr<VLUIConfirmLayer> d = VLUtil::connectionErrorLayer(this);
    d->setOKCallback(VLSelector(lifetime_.guard([this] { quitLayer(); })));
    dialog_ = d;
    addChild(d.get(), kConnectionErrorZ);
    return;
  }
  if (own) {
    // Rank and points are kept in members because the event record arrives in a later callback,
    // where this row no longer exists.
    previousRank_ = own->get("rank").intValue();
    previousPoint_ = own->get("point").intValue();
    NetworkClass* net = VLUtil::sharedNetWork();
    if (!net) {
      requestEventStatusComplete(std::nullopt);
      return;
    }
    auto done = lifetime_.guard([this](std::optional<fnd::Value> r) { requestEventStatusComplete(r); });
    net->beginAsyncValidateLimitedEvent(previousEventID_, [done](std::optional<fnd::Value> r) { done(std::move(r)); });
    return;
  }
  claiming_ = false;
  endNowLoading();
  beginAlertMessage(fnd::localized("n65title"), fnd::localized("n65content"), [this] { enableLayer(); });
}

void VLLimitedEventLayerTeamResult::requestEventStatusComplete(const std::optional<fnd::Value>& reply) {
  if (!reply || !reply->dict()) {
    claimFailed("limited_event12", "limited_event40", true);
    return;
  }
  // The reward tiers carry no hash: a tier paying beyond what any grant pays refuses the record,
  // as a record that did not come; nothing is paid or recorded, so a later claim may succeed.
  if (auto beyond = tables::replyBeyondBounds("event record", *reply)) {
    fnd::logError(kLog, "the event record of event ", previousEventID_, " is refused: ", *beyond, "; nothing is paid");
    claimFailed("limited_event12", "limited_event40", true);
    return;
  }
  // The claim keeps the tiers it is paid from; the rest of the record stays out of the save, whose
  // loader takes only so much.
  fnd::Dict tiers;
  for (int i = 1; i <= 6; ++i)
    for (const char* field : {"reward_rank_", "reward_jewel_", "reward_deko_"}) {
      const std::string key = field + std::to_string(i);
      if (const fnd::Value& v = reply->get(key); !v.isNull()) tiers.set(fnd::Value(key), v);
    }
  if (const fnd::Value& id = reply->get("event_id"); !id.isNull()) tiers.set(fnd::Value("event_id"), id);
  previousEventInfo_ = fnd::Value(std::move(tiers));
  // Loading is ended and the page freed before receiveReward, whose outcome may put up a dialog or
  // disable the page again.
  endNowLoading();
  enableLayer();
  claiming_ = false;
  receiveReward(fnd::Value::dict({{"rank", previousRank_},
                                  {"point", previousPoint_},
                                  {"gotReward", false},
                                  {"rewardInfo", previousEventInfo_}}));
}

// The limits are exclusive and tested in order, so they have to rise. With limits 2, 11 and 101,
// rank 1 takes tier 1, rank 10 takes tier 2 and rank 11 takes tier 3. A missing limit reads as 0
// and matches no valid rank.
VLLimitedEventLayerTeamResult::Reward VLLimitedEventLayerTeamResult::tierFor(const fnd::Value& record, int rank) {
  for (int i = 1; i <= 6; ++i) {
    const std::string n = std::to_string(i);
    if (rank < record.get("reward_rank_" + n).intValue())
      return {record.get("reward_jewel_" + n).intValue(), record.get("reward_deko_" + n).intValue()};
  }
  return {};
}

void VLLimitedEventLayerTeamResult::receiveReward(const fnd::Value& claim) {
  UserData* st = VLUtil::sharedUserData();
  User* user = VLUtil::sharedUser();
  if (!st || !user) return;
  const Reward r = tierFor(claim.get("rewardInfo"), claim.get("rank").intValue());
  // A rank without a reward ends here: nothing is credited or recorded, and the button stays open.
  if (r.jewels == 0 && r.deco == 0) {
    beginAlertMessage(std::string(), fnd::localized("limited_event46"), nullptr);
    return;
  }
  st->setJewel(balance::sum(st->Jewel(), r.jewels, "the jewel balance"));
  // The decoration is stored under its id written as text, with the count as value: two owned
  // become three. An id that is not in the item table is logged and skipped, while the jewels
  // already added stay.
  if (r.deco >= 1) {
    auto* plist = dynamic_cast<VLPlistClass*>(VLUtil::sharedPlist());
    const fnd::Value item = plist ? plist->getMarketkeyDictionaryByID(r.deco) : fnd::Value();
    if (!item.isNull()) {
      const fnd::Value key(std::to_string(r.deco));
      const int had = st->warehouse().get(key).intValue();
      st->warehouse().set(key, fnd::Value(had + 1));
      // Only the first copy of an item whose sell_flag is not set runs initMarketArray; further
      // copies just raise the count.
      if (had <= 0 && !item.get("sell_flag").boolValue()) {
        VLWindowUtility windows(user, VLUtil::sharedPlist());
        windows.initMarketArray();
      }
    } else {
      fnd::logWarning(kLog, "the reward decoration ", r.deco, " is not in the item table; the jewels are paid");
    }
  }
  // The claim is recorded after the credit and before saveSettings, so that one save holds both.
  // Saving in between could keep the reward without the mark that stops a second claim.
  st->eventReceivedData().set(fnd::Value(previousEventID_), claim);
  user->saveSettings();
  showClaimed();
  // A decoration is announced by the reward popup, which is given the jewels too. Jewels alone get
  // a text message, and confirming it goes to the farm.
  if (r.deco >= 1) {
    if (fnd::RefPtr<VLLimitedEventReward> popup = VLLimitedEventReward::layerWithLayer(this, r.deco, r.jewels)) {
      dialog_ = popup;
      addChild(popup.get(), kDialogZ);
    }
    return;
  }
  disableLayer();
  beginAlertMessage(std::string(), fnd::str::format(fnd::localized("limited_event25"), {r.jewels}),
                    [this] { gotoTileBase(); });
}

void VLLimitedEventLayerTeamResult::pushRankingMenu() {
  // Opens the ranking of this past event, not the running one. The page is disabled only once the
  // ranking exists; otherwise no callback would be there to enable it again.
  fnd::RefPtr<VLLimitedEventRankingPage> ranking = VLLimitedEventRankingPage::layerWithTopMenu(this, true, previousEventID_);
  if (!ranking) return;
  disableLayer();
  ranking->setCallback(lifetime_.guard([this] { enableLayer(); }));
  addChild(ranking.get(), kRankingZ);
}

void VLLimitedEventLayerTeamResult::gotoTileBase() {
  // Holds a reference of its own, because removal from the parent may drop the last other one
  // while this method is still running.
  fnd::RefPtr<VLLimitedEventLayerTeamResult> keep(this);
  removeFromParentAndCleanup(true);
  if (fnd::RefPtr<eng::Scene> farm = FarmReturn::farmScene()) eng::Director::shared().replaceScene(farm.get());
}
