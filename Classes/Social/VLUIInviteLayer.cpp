/*
 * Shows the player's own invitation code with buttons to copy and share it, and pays jewels and a
 * decoration for the invitations counted during a campaign. When a campaign is running, the page
 * asks for the count on a background thread, polls for its end, then shows the total and pays what
 * lies above the count stored in UserData. That stored count keeps an invitation from being paid
 * twice; it starts again at 0 when the campaign's id changes. Campaign dates are compared in the
 * form VLUtil::localDate gives and pass through VLUtil::UTCDate before they are shown, scheduled
 * or handed to a caller.
 */
#include "Social/VLUIInviteLayer.h"

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Farm/VLWindowUtility.h"
#include "Social/AppliedCount.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "foundation/Bundle.h"
#include "foundation/DateFormatter.h"
#include "foundation/Log.h"
#include "foundation/PercentEscape.h"
#include "foundation/RunLoop.h"
#include "foundation/Settings.h"
#include "foundation/Str.h"
#include "services/Application.h"
#include "services/LocalNotifications.h"
#include "services/Pasteboard.h"
#include "services/ShareSheet.h"
#include "tessaly/NetworkClass.h"

namespace {
constexpr const char* kLog = "invitation";
constexpr int kDialogZ = 999, kErrorZ = 2999;

// The rows come from the plist's own cache where there is one, else from a copy kept in a static.
// That copy is replaced on the next call, so pointers into it must not be kept. Null means there
// is no table source at all.
const fnd::Array* invitationRows() {
  static fnd::Array fromTables;
  if (auto* plist = dynamic_cast<VLPlistClass*>(VLUtil::sharedPlist())) return &plist->invitationPlistCache();
  DataTableSource* t = VLUtil::sharedPlist();
  if (!t) return nullptr;
  fromTables = t->getPlistArray("Invitation");
  return &fromTables;
}

// A row without a date starts in the distant future, so the test "start before now" fails and the
// campaign never counts as running.
fnd::Date startOf(const fnd::Value& row) {
  const fnd::Value& s = row.get("updated_at");
  return s.isDate() ? *s.date() : fnd::Date::distantFuture();
}
// "hour" is the campaign's length, not a time of day: 48 puts the end 172800 seconds after the
// start.
fnd::Date endOf(const fnd::Value& row) { return startOf(row) + row.get("hour").doubleValue() * 3600; }

// A pulsing share button with its label 73 points to its right.
void addShareButton(eng::Menu& menu, eng::Node& bg, const char* picture, float x, float scale,
                    std::function<void()> tap) {
  auto b = social::tintedButton(picture, [tap](eng::MenuItem*) { tap(); });
  b->setScale(scale);
  b->setPosition(x, 48);
  // The button swings between its own scale and 0.2 more, half a second each way: the letter
  // button goes from 1.4 to 1.6 and back.
  const float up = scale + 0.2f;
  b->runAction(eng::RepeatForever::create(eng::Sequence::create({eng::EaseInOut::create(eng::ScaleTo::create(0.5f, up), 2),
                                                                 eng::EaseInOut::create(eng::ScaleTo::create(0.5f, scale), 2)})).get());
  menu.addChild(b.get(), 1);
  (void)bg;
}
}  // namespace

// The first row alone is the campaign; later rows are ignored. The pointer leads into the table's
// rows, so a caller that needs the row later must copy it.
const fnd::Value* VLUIInviteLayer::campaignRow() {
  const fnd::Array* rows = invitationRows();
  return rows && !rows->empty() && rows->front().isDict() ? &rows->front() : nullptr;
}

// Tells whether the campaign is running, both bounds excluded, and on the way books the reminder
// of its end. The out dates are written as soon as the row is usable, even when the answer is then
// false, so a caller must look at the result too.
bool VLUIInviteLayer::isValidInvitationCampaign(fnd::Date* outEnd, fnd::Date* outStart) {
  const fnd::Value* row = campaignRow();
  if (!row || row->get("id").isNull() || !row->get("updated_at").isDate()) return false;
  const fnd::Date start = startOf(*row), end = endOf(*row);
  const fnd::Date now = VLUtil::localDate(fnd::Date::now());
  if (outEnd) *outEnd = VLUtil::UTCDate(end);
  if (outStart) *outStart = VLUtil::UTCDate(start);
  UserData* d = VLUtil::sharedUserData();
  // The start date stands for the campaign: once it is stored below, further calls book no second
  // reminder. A player who has these notifications switched off gets none, and the date is then
  // not stored, so switching them on later still books one.
  if (d && d->lastInvitationNotificationDate() != std::optional<fnd::Date>(start) && d->NotificationOthers()) {
    svc::LocalNotifications& notes = svc::LocalNotifications::shared();
    // Removes reminders booked for another campaign start. Notifications without "invite_limit"
    // are not campaign reminders and stay.
    notes.cancelIf([start](const svc::LocalNotification& n) {
      const fnd::Value& limit = n.userInfo.get("invite_limit");
      return !limit.isNull() && !(limit.isDate() && *limit.date() == start);
    });
    svc::LocalNotification n;
    const double r = double(cry::Random::shared().random()) / 2147483648.0;
    // The reminder comes a day before the end, less a random part of half an hour: with r = 0.5,
    // 900 seconds more are taken off and it fires 24 hours and 15 minutes before the end.
    n.fireDate = VLUtil::UTCDate(end) - 86400 - double(int(r * 1800));
    n.alertBody = fnd::localized("notification_invitation");
    n.alertAction = "";
    n.hasAction = true;
    n.userInfo = fnd::Value::dict({{"invite_limit", start}});
    n.applicationIconBadgeNumber = 1;
    n.soundName = svc::LocalNotifications::kDefaultSoundName;
    notes.schedule(std::move(n));
    d->setLastInvitationNotificationDate(start);
  }
  return start < now && end > now;
}

// Sums the rewards for the invitations above the paid count. With paid 3 and counted 7 the range
// is 4 to 7: one at reward1, the fifth at reward2 with the decoration, and two at reward3. When
// counted is not above paid, each tier gives zero or less and the payment stays empty.
VLUIInviteLayer::Payment VLUIInviteLayer::invitationPayment(const fnd::Value& campaign, int paid, int counted) {
  // Invitations paid + 1 .. counted, counted tier by tier: the range may reach the end of the
  // 32-bit counts, where a loop over each number would step past it.
  struct Tier {
    int64_t first, last;
    const char* reward;
  };
  static constexpr Tier kTiers[] = {{1, 4, "reward1"}, {5, 5, "reward2"}, {6, 20, "reward3"}, {21, INT64_MAX, "reward4"}};
  // A negative stored count is taken as 0. The sum is made in 64 bits, since adding 1 to the
  // largest 32-bit count would overflow.
  const int64_t first = int64_t(std::max(paid, 0)) + 1, last = counted;
  Payment p;
  for (const Tier& t : kTiers) {
    // The size of the overlap between the tier and the range, both ends included; zero or less
    // means they do not meet.
    const int64_t n = std::min(last, t.last) - std::max(first, t.first) + 1;
    if (n <= 0) continue;
    p.jewels += n * int64_t(campaign.get(t.reward).intValue());
    // This tier holds the fifth invitation alone, so the decoration falls due at most once per
    // campaign count.
    if (t.first == 5) p.decoration = true;
  }
  return p;
}

fnd::RefPtr<VLUIInviteLayer> VLUIInviteLayer::layerWithLayer(VLUILayer* opener) {
  auto layer = fnd::makeRef<VLUIInviteLayer>();
  layer->initWithLayer(opener);
  return layer;
}

VLUIInviteLayer::~VLUIInviteLayer() { lifetime_.end(); }

bool VLUIInviteLayer::prepareMyCode() { return myCode_.prepare(); }

// Gives an empty name when there is no campaign, table or language. It reads inviteInfo_, so that
// must be set before the page's texts are made.
std::string VLUIInviteLayer::decorationName() const {
  if (!inviteInfo_) return "";
  User* user = VLUtil::sharedUser();
  DataTableSource* t = VLUtil::sharedPlist();
  if (!t || !user || !user->language()) return "";
  return t->getMarketkeyvalueByID(inviteInfo_->get("sd_id").intValue(), user->language()->name()).stringValue();
}

bool VLUIInviteLayer::initWithLayer(VLUILayer* opener) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  // The opener takes no touches while this page is up; onExit gives them back.
  if (opener) opener->setTouchEnabled(false);
  // Without a code or a network the page keeps its exit button, so the player can leave.
  social::CodePage page = social::buildCodePage(*this, myCode_, nullptr,
                                                social::tintedButton("exit_button.png", [this](eng::MenuItem*) { quitLayer(); }),
                                                {480 - 25, 320 - 30}, [this] { startconnectionError(); });
  bg_ = page.bg;
  built_ = page.built;
  if (!built_) return true;
  eng::Menu* menu = page.menu.get();
  auto back = VLUtil::ccSpriteWithFile("friends_search_BG.jpg");
  if (!back) back = social::picture("option.png");
  back->setPosition(240, 160);
  if (!VLUtil::isPad()) VLUtil::coverWindow(*back);
  bg_->addChild(back.get(), 0);
  labelTotalInvitation_ = eng::TextLabel::create("----", {300, 26}, eng::HAlign::Center, eng::VAlign::Center, "Georgia-Bold", 18);
  labelTotalInvitation_->setColor({0, 0, 0});
  // A little above 0.703 of the height, so that its line stays clear of the code plate below.
  labelTotalInvitation_->setPosition(240, 230);
  labelTotalInvitation_->fitInto({300, 18});
  bg_->addChild(labelTotalInvitation_.get(), 15);

  const fnd::Value* row = campaignRow();
  const fnd::Date now = VLUtil::localDate(fnd::Date::now());
  // The same time window as in isValidInvitationCampaign, tested here directly so that opening the
  // page books no reminder.
  if (row && !row->get("id").isNull() && startOf(*row) < now && endOf(*row) > now) {
    // Copied, because the payment comes later, when the download is done, and must use the rewards
    // the page has shown.
    inviteInfo_ = *row;
    end_ = endOf(*row);
    UserData* d = VLUtil::sharedUserData();
    const int id = row->get("id").intValue();
    // A new campaign counts its invitations from the first again. This has to happen before pay
    // reads the stored count, or the old campaign's count would be subtracted from the new one.
    if (d && id != d->lastInvitationListID()) {
      d->setLastInvitationListID(id);
      d->setLastInvitationCount(0);
    }
    // The thread shares the count object and does not touch the layer, so the page may close while
    // the request is still under way.
    std::shared_ptr<Count> count = count_;
    fnd::dispatch::detachThread([count] {
      count->done = false;
      NetworkClass* n = VLUtil::sharedNetWork();
      count->total = n ? n->beginRequestInvitationCount() : -1;
      // Set last, so that when the poll sees done, total already holds the answer; -1 stands for a
      // failed request.
      count->done = true;
    });
    loading_.show(*this);
    schedule("checkDownloading", [this](float) { checkDownloading(); }, kPollSeconds);
    const std::string name = decorationName();
    auto title = social::boxLabel(fnd::str::format(fnd::localized("invite_text1"), {name}), {300, 24}, 13, eng::HAlign::Center);
    title->setPosition(240, 276);
    bg_->addChild(title.get(), 20);
    if (auto deco = VLUtil::marketSprite(row->get("sd_id").intValue())) {
      deco->setScale(VLUtil::autoScaleSprite(deco.get(), 85));
      deco->setPosition(80, 180);
      bg_->addChild(deco.get(), 25);
    }
    const std::string endText = fnd::DateFormatter("MM/dd HH:mm").string(VLUtil::UTCDate(end_));
    auto period = eng::TextLabel::create(fnd::str::format(fnd::localized("invite_text2"), {endText}), {300, 24},
                                         eng::HAlign::Center, eng::VAlign::Center, "Georgia-Bold", 16);
    period->setColor({0, 0, 0});
    period->setPosition(240, 250);
    bg_->addChild(period.get(), 20);
    auto rewardsTitle = social::boxLabel(fnd::localized("invite_text3"), {150, 140}, 16, eng::HAlign::Right);
    rewardsTitle->setPosition(150, 114);
    bg_->addChild(rewardsTitle.get(), 20);
    // The values fill the text in order, so the decoration's name stands right after reward2, the
    // reward it is given with.
    auto rewards = social::boxLabel(
        fnd::str::format(fnd::localized("invite_text4"), {row->get("reward1").intValue(), row->get("reward2").intValue(),
                                                         name, row->get("reward3").intValue(), row->get("reward4").intValue()}),
        {245, 140}, 13, eng::HAlign::Left);
    rewards->setAnchorPoint({0, 0.5f});
    rewards->setPosition(230, 114);
    bg_->addChild(rewards.get(), 20);
    if (auto help = VLUtil::createSpriteWithLabel(fnd::localized("friend_text27"))) {
      auto item = eng::ImageMenuItem::create(help.get(), VLUtil::createSpriteWithLabel(fnd::localized("friend_text27")).get(),
                                             [this](eng::MenuItem*) { beginHelpDescription(); });
      // Above the rewards, near the right edge but a margin in (its drawn rim reaches past its
      // box), so that it stands whole on the narrow phone and covers none of the rewards' lines.
      item->setAnchorPoint({1, 0.5f});
      item->setScale(0.8f);
      item->setPosition(464, 250);
      menu->addChild(item.get(), 1);
    }
  } else {
    // Without a running campaign no count is asked for and nothing is paid; the code and the share
    // buttons below still work.
    labelTotalInvitation_->setString(fnd::localized("invite_text5"));
  }

  auto codeTitle = social::boxLabel(fnd::localized("invite_text6"), {150, 20}, 14, eng::HAlign::Right);
  codeTitle->setPosition(160, 200);
  bg_->addChild(codeTitle.get(), 20);
  auto plate = social::picture("invite_code.png");
  plate->setPosition(303, 203);
  bg_->addChild(plate.get(), 20);
  // A code is as long as the server made it (up to 64 letters): it stays on its plate, smaller or
  // cut at the plate's sides, never over the Copy button or the page.
  auto code = social::label(myCode_.code, 12, {0, 0, 255});
  code->setPosition(plate->contentSize().width / 2, plate->contentSize().height / 2);
  code->fitInto({plate->contentSize().width - 8, plate->contentSize().height - 4});
  plate->addChild(code.get(), 1);
  auto copy = social::tintedButton("icon_blue.png", [this](eng::MenuItem*) { pushCopy(); });
  copy->setPosition(382, 201);
  auto copyText = social::label(fnd::localized("fi_text11"), 14);
  copyText->setPosition(copy->contentSize().width / 2, copy->contentSize().height / 2);
  copyText->fitInto({copy->contentSize().width - 10, copy->contentSize().height - 10});
  copy->addChild(copyText.get(), 5);
  menu->addChild(copy.get(), 1);

  svc::ShareSheets& sheets = svc::ShareSheets::shared();
  // True when either of the two newer share services is available; the legacy microblog entry is
  // shown only when both are missing.
  const bool ios6 = sheets.isAvailable(svc::ShareService::SocialNetwork) || sheets.isAvailable(svc::ShareService::Microblog);
  User* user = VLUtil::sharedUser();
  const bool ja = user && user->language() && user->language()->prefix() == "ja";
  struct Share {
    const char* picture;
    float x, scale;
    bool shown;
    std::function<void()> tap;
  };
  // Two places are shared by two entries each, and their conditions exclude each other. At x 220
  // the legacy entry needs ios6 false, which rules out SocialNetwork; at x 380 one entry needs
  // Japanese and the other needs another language. A changed condition must keep this, or two
  // buttons lie on top of each other.
  const Share shares[] = {
      {"letter_icon.png", 140, 1.4f, true, [this] { pushMail(); }},
      {"common_102.png", 220, 1.6f, sheets.isAvailable(svc::ShareService::SocialNetwork),
       [this] { pushShare(int(svc::ShareService::SocialNetwork)); }},
      {"common_204.png", 300, 1.6f, ios6, [this] { pushShare(int(svc::ShareService::Microblog)); }},
      {"common_206.jpg", 380, 1.6f, ios6 && !ja, [this] { pushShare(int(svc::ShareService::ChineseMicroblog)); }},
      {"common_204.png", 220, 1.6f, !ios6 && sheets.isAvailable(svc::ShareService::MicroblogLegacy),
       [this] { pushShare(int(svc::ShareService::MicroblogLegacy)); }},
      {"line_icon.png", 380, 1.6f, ja, [this] { pushline(); }},
  };
  for (const Share& s : shares) {
    if (!s.shown) continue;
    addShareButton(*menu, *bg_, s.picture, s.x, s.scale, s.tap);
    auto l = social::boxLabel(fnd::localized("button6_SHARE"), {200, 20}, 14, eng::HAlign::Left);
    l->setPosition(s.x + 73, 83);
    bg_->addChild(l.get(), 20);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The count and the payment

void VLUIInviteLayer::checkDownloading() {
  // Keeps polling while the thread works or the page is not running. The poll is stopped before
  // anything else, so one visit updates the label and pays once.
  if (!count_->done.load() || !isRunning()) return;
  unschedule("checkDownloading");
  loading_.hide();
  updateTotalLabel();
  pay();
}

void VLUIInviteLayer::updateTotalLabel() {
  const int32_t total = count_->total.load();
  // After a failed request the label keeps its "----" and the error dialog opens; pay makes its
  // own test for -1.
  if (total == -1) {
    startconnectionError();
    return;
  }
  labelTotalInvitation_->setString(fnd::str::format(fnd::localized("invite_text8"), {total}));
}

// Pays for the invitations between the stored count and the downloaded one, then moves the stored
// count up to it.
void VLUIInviteLayer::pay() {
  UserData* d = VLUtil::sharedUserData();
  const int32_t v = count_->total.load();
  if (!d || !inviteInfo_ || v == -1) return;
  // Tested again, because the campaign may have ended while the count was being downloaded.
  if (!(end_ > VLUtil::localDate(fnd::Date::now()))) return;
  const int32_t w = d->lastInvitationCount();
  // Only the answer Pays goes on; with any other the stored count is left as it was.
  if (social::judgeAppliedCount(w, v, "invitations") != social::AppliedCountAnswer::Pays) return;
  const Payment p = invitationPayment(*inviteInfo_, w, v);
  std::string name;
  if (p.decoration) {
    const int sd = inviteInfo_->get("sd_id").intValue();
    DataTableSource* t = VLUtil::sharedPlist();
    // An id below 1 or one that names no item gives no decoration, but the jewels are still paid.
    const fnd::Value item = t && sd >= 1 ? t->getMarketkeyvalueByID(sd, "id") : fnd::Value();
    if (!item.isNull()) {
      const std::string key = std::to_string(sd);
      // The warehouse is keyed by the item's id as text, and a missing entry reads as 0. The
      // market list is set up again only when the first piece of an item with sell_flag 0 arrives.
      fnd::Dict& stock = d->warehouse();
      const int before = stock.get(key).intValue();
      stock.set(key, before + 1);
      if (before == 0 && t->getMarketkeyvalueByID(sd, "sell_flag").intValue() == 0)
        if (User* user = VLUtil::sharedUser()) VLWindowUtility(user, t).initMarketArray();
      name = decorationName();
    } else {
      fnd::logWarning(kLog, "the campaign's decoration ", sd, " names no item; none is given");
    }
  }
  // Stored before the early return, so a range worth no jewels is settled as well. After 3 becomes
  // 7, a later count of 9 pays for 8 and 9 only.
  d->setLastInvitationCount(v);
  if (p.jewels == 0) return;
  d->setJewel(balance::sum(d->Jewel(), p.jewels, "the jewel balance"));
  d->setTotal_jewel_gained(balance::sum(d->total_jewel_gained(), p.jewels, "the jewels gained"));
  fnd::logInfo(kLog, "invitations ", w + 1, " to ", v, " pay ", p.jewels, " jewels", p.decoration ? " and the decoration" : "");
  auto dialog = VLUIConfirmLayer::layerWithLayer(
      this, fnd::localized(p.decoration ? "n111title" : "n112title"),
      p.decoration ? fnd::str::format(fnd::localized("n111content"), {name, p.jewels})
                   : fnd::str::format(fnd::localized("n112content"), {p.jewels}));
  // The empty selector leaves the OK button with nothing further to run: the balances are already
  // changed when the dialog opens.
  dialog->setOKCallback(VLSelector());
  addChild(dialog.get(), kDialogZ);
}

// ---------------------------------------------------------------------------------------------
// Buttons

void VLUIInviteLayer::pushCopy() {
  if (!isInputEnabled()) return;
  // The code may have been missing when the page was made, so it is asked for once more; if there
  // is still none, the clipboard is left alone.
  if (!myCode_.valid) prepareMyCode();
  social::play("toss.caf");
  if (!myCode_.valid) return;
  svc::Pasteboard::general().setString(myCode_.code);
  // Blocks the page's buttons that test the flag while the popup is up. The popup's own OK works
  // all the same, since finishCopy does not test it.
  setIsInputEnabled(false);
  const eng::Size win = VLUtil::winSize();
  auto popup = eng::ColorLayer::create({120, 120, 120, 170});
  auto panel = social::picture("notification_menu.png");
  panel->setPosition(win.width / 2, win.height / 2);
  popup->addChild(panel.get(), 1);
  const eng::Size ps = panel->contentSize();
  const eng::Color3B brown{108, 77, 47};
  auto title = social::boxLabel(fnd::localized("n39title"), {250, 32}, 18, eng::HAlign::Center, brown);
  title->setPosition(ps.width / 2, ps.height * 0.7f);
  panel->addChild(title.get(), 2);
  auto text = social::boxLabel(fnd::localized("n39content"), {220, 32}, 12, eng::HAlign::Center, brown);
  text->setPosition(ps.width / 2, ps.height * 0.48f);
  panel->addChild(text.get(), 2);
  auto ok = social::tintedButton("button_yellow_x.png", [this](eng::MenuItem*) { finishCopy(); });
  auto okText = social::label("OK", 24, brown);
  okText->setPosition(ok->contentSize().width / 2, ok->contentSize().height / 2);
  ok->addChild(okText.get(), 2);
  ok->setPosition(ps.width / 2, ps.height * 0.2f);
  auto menu = eng::Menu::create({ok.get()});
  menu->setPosition(0, 0);
  panel->addChild(menu.get(), 3);
  // The tag is how finishCopy finds the popup again; no member holds it.
  addChild(popup.get(), 100, kCopyPopupTag);
}

void VLUIInviteLayer::finishCopy() {
  setIsInputEnabled(true);
  removeChildByTag(kCopyPopupTag);
}

// Takes the code from UserData rather than from myCode_; without user data the message is made
// with an empty code.
std::string VLUIInviteLayer::shareMessage(bool chinese) const {
  const UserData* d = VLUtil::sharedUserData();
  return fnd::str::format(fnd::localized(chinese ? "friend_text30" : "friend_text21"), {d ? d->userCode() : ""});
}

void VLUIInviteLayer::pushMail() {
  if (!isInputEnabled()) return;
  social::play("button_tap1.caf");
  VLUtil::logEvent("f_email");
  // The parts are joined as they are, because the whole URL is percent-escaped in one go below;
  // escaping them here as well would escape them twice.
  const std::string url = "mailto:?subject=" + fnd::localized("friend_text28") + "&body=" + shareMessage(false);
  svc::Application::shared().openURL(fnd::str::percentEscape(url, fnd::str::Escape::UrlWhole));
}

void VLUIInviteLayer::pushShare(int service) {
  social::play("button_tap1.caf");
  const auto s = svc::ShareService(service);
  // The result arrives after this call has returned, perhaps when the page is gone, hence the
  // guard.
  svc::ShareSheets::shared().present(s, shareMessage(s == svc::ShareService::ChineseMicroblog),
                                     lifetime_.guard([this, s](svc::ShareResult result) {
                                       // For every service but SocialNetwork the sheet is
                                       // dismissed here, before the thank-you dialog opens. That
                                       // dialog follows Done alone; other results end silently.
                                       if (s != svc::ShareService::SocialNetwork) svc::ShareSheets::shared().dismiss();
                                       if (result == svc::ShareResult::Done) social::okDialog(*this, "n139title", "n139content", kErrorZ);
                                     }));
}

// The path ends in "/R/msg/text/?" followed by the message. The message is escaped by itself,
// reserved characters included, so that a "&" or "?" in it does not break up the query.
std::string VLUIInviteLayer::messengerURL(const std::string& message) {
  const std::string host = fnd::Settings::shared().string("messenger_host");
  return "https://" + host + fnd::str::format("/R/msg/%@/?%@", {"text", fnd::str::percentEscape(message, fnd::str::Escape::UrlPlusReserved)});
}

void VLUIInviteLayer::pushline() {
  const std::string host = fnd::Settings::shared().string("messenger_host");
  // messengerURL does not test the host, so an unset one must be caught here; the tap then leaves
  // only a log line.
  if (host.empty()) {
    fnd::logWarning(kLog, "no messenger host is set (messenger_host)");
    return;
  }
  svc::Application::shared().openURL(messengerURL(shareMessage(false)));
}

void VLUIInviteLayer::beginHelpDescription() {
  if (!isInputEnabled()) return;
  social::okDialog(*this, "friend_text27", "invite_text10", kDialogZ);
}

void VLUIInviteLayer::quitLayer() {
  if (!isInputEnabled()) return;
  social::play("button_tap1.caf");
  // Turned off before the animation, so a second tap cannot start it again. The page swells to 1.1
  // for 0.04 seconds, is hidden while it shrinks, and is removed at the end, which leads to
  // onExit.
  setIsInputEnabled(false);
  runAction(eng::Sequence::create({eng::ScaleTo::create(0.04f, 1.1f),
                                   eng::Spawn::create({eng::Hide::create(), eng::ScaleTo::create(0.15f, 0.01f)}),
                                   eng::CallFunc::create(lifetime_.guard([this] { removeFromParentAndCleanup(true); }))})
                .get());
}

// Used both when the page cannot be built and when the count fails. Input comes back when the
// dialog calls back, so the exit button works again.
void VLUIInviteLayer::startconnectionError() {
  setIsInputEnabled(false);
  social::connectionError(*this, kErrorZ, -1, lifetime_.guard([this] { setIsInputEnabled(true); }));
}

// Undoes what opening the page did to the opener. A count request still under way is not stopped;
// its thread finishes on the shared count object.
void VLUIInviteLayer::onExit() {
  if (VLUILayer* opener = sendLayer()) opener->setTouchEnabled(true);
  restoreOpenerInput();
  loading_.hide();
  VLUILayer::onExit();
}
