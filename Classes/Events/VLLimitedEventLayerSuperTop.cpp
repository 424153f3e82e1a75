/*
 * Asks the server for the event state and builds the page's contents once the answer is in.
 * initWithLayer starts the loading sign and the request; requestCurrentEventIDComplete stores the
 * ids and types of the current and the previous event, then picks a face from
 * current_event_status. The running face may wait behind a story, whose end calls makeTitle. An
 * unusable reply goes to failed, whose dialog leads back to the same request through retry.
 * pushPlay and pushResult hand the stored ids on, so they depend on a good reply having come
 * first.
 */
#include "Events/VLLimitedEventLayerSuperTop.h"

#include "Data/UserData.h"
#include "Events/VLLimitedEventLayerTeamResult.h"
#include "Events/VLLimitedEventLayerTop.h"
#include "Farm/LimitedEventSale.h"
#include "UILayers/StoryPopup.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "tessaly/NetworkClass.h"

namespace {
constexpr const char* kLog = "LimitedEvent";
int intOf(const fnd::Value& reply, const char* key) { return reply.get(key).intValue(); }
}  // namespace

fnd::RefPtr<VLLimitedEventLayerSuperTop> VLLimitedEventLayerSuperTop::layerWithLayer(VLUILayer* opener,
                                                                                      const fnd::Value& eventProperty) {
  auto page = fnd::makeRef<VLLimitedEventLayerSuperTop>();
  if (!page->initWithLayer(opener, eventProperty)) return nullptr;
  return page;
}

bool VLLimitedEventLayerSuperTop::initWithLayer(VLUILayer* opener, const fnd::Value& eventProperty) {
  if (!initPage(opener)) return false;
  // The record is stored before the request starts, because the reply handler reads the story id,
  // title, period and guest from it.
  eventProperty_ = eventProperty;
  beginNowLoading();
  beginCurrentEventIDRequest();
  return true;
}

// A missing client is treated as an empty reply, so it ends in the same failure dialog as a
// refused one. The real reply can come after the player has left, which is why the handler that
// captures this is wrapped by lifetime_.guard.
void VLLimitedEventLayerSuperTop::beginCurrentEventIDRequest() {
  NetworkClass* net = VLUtil::sharedNetWork();
  if (!net) {
    fnd::logError(kLog, "no game-server client: the event state cannot be asked");
    requestCurrentEventIDComplete(std::nullopt);
    return;
  }
  auto done = lifetime_.guard([this](std::optional<fnd::Value> reply) { requestCurrentEventIDComplete(reply); });
  net->beginAsyncLimitedEventCurrentID([done](std::optional<fnd::Value> reply) { done(std::move(reply)); });
}

// Can run several times on one page, once per failed try, so the close button and the title are
// looked up by tag before they are added.
void VLLimitedEventLayerSuperTop::failed() {
  endNowLoading();
  face_ = Face::Failed;
  // A close button stays in every case, so the page can always be left.
  if (!menu()->getChildByTag(kCloseTag)) addCloseButton(kCloseTag);
  if (!base_->getChildByTag(kFailedTitleTag))
    if (eng::TextLabel* title =
            addOutlined(fnd::localized("limited_event12"), 19, kWhite, kBlack, {0.5f, 0.5f}, at(0.5f, 0.86f), 25))
      title->setTag(kFailedTitleTag);
  beginRetryMessage(fnd::localized("n65content"), [this] { retry(); }, [this] { quitLayer(); });
}

void VLLimitedEventLayerSuperTop::retry() {
  // The failure title stands at the same place as the status title; left there, it would lie under
  // the text that a successful retry writes.
  base_->removeChildByTag(kFailedTitleTag);
  beginNowLoading();
  beginCurrentEventIDRequest();
}

void VLLimitedEventLayerSuperTop::requestCurrentEventIDComplete(const std::optional<fnd::Value>& reply) {
  if (!reply || !reply->dict()) {
    fnd::logWarning(kLog, "the current-event reply was refused");
    failed();
    return;
  }
  // A missing key would read as event 0, which looks like an answer, so its presence is tested
  // before the value is read.
  if (!reply->dict()->contains(fnd::Value("current_event_id"))) {
    fnd::logWarning(kLog, "the current-event reply has no current_event_id");
    failed();
    return;
  }
  currentEventID_ = intOf(*reply, "current_event_id");
  currentTeamType_ = intOf(*reply, "current_team_type");
  currentMinigameType_ = intOf(*reply, "current_minigame_type");
  previousEventID_ = intOf(*reply, "last_event_id");
  previousTeamType_ = intOf(*reply, "last_team_type");
  previousMinigameType_ = intOf(*reply, "last_minigame_type");
  previousEventStatus_ = intOf(*reply, "last_event_status");
  const int status = intOf(*reply, "current_event_status");
  UserData* st = VLUtil::sharedUserData();
  // The server's status alone does not open the event: Running also needs isExistSale to find it
  // in the player's data, otherwise the page says limited_event82, as for a status without a case
  // of its own. Next and Counting share the no-event face and differ in the title.
  switch (status) {
    case int(LimitedEventStatus::Next):
      makeNoEvent();
      makeStatusTitle("limited_event80");
      break;
    case int(LimitedEventStatus::Running):
      if (LimitedEventSale::isExistSale(st)) {
        // The loading sign ends here because makeTitle, unlike makeNoEvent, does not end it, and
        // the story must not open under it.
        endNowLoading();
        if (st && st->limitedEventWebViewPopupCount() == 0) {
          // Decided before the story shows: a story closed early is not shown again.
          st->setLimitedEventWebViewPopupCount(1);
          const int story = eventProperty_.get("story_start_id").intValue();
          if (story != 0) {
            fnd::RefPtr<StoryPopup> popup = StoryPopup::layerWithLayer(this, story, 1);
            if (popup) {
              popup->setCallback(lifetime_.guard([this] { storyEnd(); }));
              story_ = popup;
              addChild(popup.get(), kStoryZ);
              // With a story up, the face is left to storyEnd. A story id of 0 or a popup that
              // could not be made falls through to makeTitle below, so the page is filled either
              // way.
              return;
            }
          }
        }
        makeTitle();
      } else {
        makeStatusTitle("limited_event82");
        makeNoEvent();
      }
      break;
    case int(LimitedEventStatus::Counting):
      makeStatusTitle("limited_event81");
      makeNoEvent();
      break;
    default:
      makeNoEvent();
      makeStatusTitle("limited_event82");
      break;
  }
}

// Drops the page's reference to the finished story, then draws the running face that was held back
// for it.
void VLLimitedEventLayerSuperTop::storyEnd() {
  story_ = nullptr;
  makeTitle();
}

void VLLimitedEventLayerSuperTop::makeStatusTitle(const char* key) {
  titleKey_ = key;
  addOutlined(fnd::localized(key), 19, kWhite, kBlack, {0.5f, 0.5f}, at(0.5f, 0.86f), 25);
}

// Draws the running face. Title and guest card are left out when the record yields none, while the
// play button is added regardless.
void VLLimitedEventLayerSuperTop::makeTitle() {
  face_ = Face::Running;
  addPicture(currentMinigameType_ == 0 ? "mode_basic.png" : "mode_trick.png", at(0.15f, 0.85f), 10);
  if (eng::Sprite* banner = addPicture("top_banner2.png", at(0.5f, 0.85f), 1))
    if (VLUtil::isPad() && !eng::Director::shared().profile().retinaCapable) banner->setScaleX(0.85f);
  if (auto title = languageText(eventProperty_, "event_title"))
    addOutlined(*title, 18, kBlack, kWhite, {0.5f, 0.5f}, at(0.5f, 0.9f), 25);
  // Under the banner: our banner is taller than the period's place on it. Dark with a light
  // border, as on the top page: white would not read on the page's light sky.
  addOutlined(periodText(eventProperty_), 15, kBlack, kWhite, {0.5f, 1}, at(0.5f, 0.75f), 10);
  const int guest = eventProperty_.get("chara_id").intValue();
  if (fnd::RefPtr<eng::Sprite> card = VLUtil::cardImage(guest)) {
    card->setPosition(at(0.5f, 0.48f));
    // The card's strip holds the guest's name, as on the round's result.
    VLUtil::writeCardName(*card, guest);
    base_->addChild(card.get(), 10);
  }
  makePlayButton();
  makeResultButton();
}

// The face for every state without a playable event: a card back with a question mark stands where
// the guest would be, and the bottom button leaves the page. It uses the play button's tag and
// place, which works because a reply leads to one face or the other.
void VLLimitedEventLayerSuperTop::makeNoEvent() {
  face_ = Face::NoEvent;
  if (eng::Sprite* banner = addPicture("top_banner2.png", at(0.5f, 0.85f), 1))
    if (VLUtil::isPad() && !eng::Director::shared().profile().retinaCapable) banner->setScaleX(0.85f);
  eng::ImageMenuItem* bottom = addButton("event_banner.png", kBottomButtonTag, [this] { quitLayer(); },
                                         fnd::localized("mini_text4"), 18, eng::Vec2{120, 25});
  bottom->setAnchorPoint({0.5f, 0});
  bottom->setPosition(at(0.5f, 0.04f));
  if (eng::Sprite* back = addPicture("card_back.png", at(0.5f, 0.48f), 10)) {
    if (fnd::RefPtr<eng::Sprite> mark = VLUtil::ccSpriteWithFile("questionmark.png")) {
      mark->setPosition(back->contentSize().width / 2, back->contentSize().height / 2);
      back->addChild(mark.get(), 1);
    }
  }
  endNowLoading();
  makeResultButton();
}

// Runs at the end of both faces. buttonsMade_ keeps a second call from adding the buttons twice,
// and the close button is looked up first because failed may already have added it.
void VLLimitedEventLayerSuperTop::makeResultButton() {
  if (buttonsMade_) return;
  buttonsMade_ = true;
  if (!menu()->getChildByTag(kCloseTag)) addCloseButton(kCloseTag);
  // The result is offered only for status 3, Finished; a previous event still being counted (2)
  // gets no button.
  if (previousEventStatus_ == int(LimitedEventStatus::Finished)) {
    eng::ImageMenuItem* result = addButton("event_normal_button.png", kResultButtonTag, [this] { pushResult(); },
                                           fnd::localized("limited_event79"), 18, eng::Vec2{66, 20});
    const eng::DeviceProfile& p = eng::Director::shared().profile();
    const bool wide = p.retinaCapable && (VLUtil::isPad() || VLUtil::winSize().width > 480);
    result->setAnchorPoint({0, 1});
    result->setPosition(at(wide ? 0.74f : 0.67f, 0.5f));
  }
}

void VLLimitedEventLayerSuperTop::makePlayButton() {
  eng::ImageMenuItem* play = addButton("event_banner.png", kBottomButtonTag, [this] { pushPlay(); },
                                       fnd::localized("limited_event74"), 18, eng::Vec2{120, 25});
  play->setAnchorPoint({0.5f, 0});
  play->setPosition(at(0.5f, 0.04f));
}

void VLLimitedEventLayerSuperTop::pushPlay() {
  UserData* st = VLUtil::sharedUserData();
  // The record is read afresh, not taken from eventProperty_, which dates from the opening of this
  // page and may have been refreshed since.
  const fnd::Value record = st && !st->limitedEventInfo().empty() ? st->limitedEventInfo().front() : fnd::Value();
  fnd::RefPtr<VLLimitedEventLayerTop> top =
      VLLimitedEventLayerTop::layerWithLayer(this, record, currentEventID_, currentMinigameType_, currentMinigameType_);
  if (top) addChild(top.get(), kOverlayZ, kOverlayTag);
}

void VLLimitedEventLayerSuperTop::pushResult() {
  fnd::RefPtr<VLLimitedEventLayerTeamResult> result = VLLimitedEventLayerTeamResult::layerWithLayer(
      this, previousEventID_, previousMinigameType_, previousTeamType_);
  if (result) addChild(result.get(), kOverlayZ, kOverlayTag);
}
