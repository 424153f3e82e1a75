/*
 * Shared helpers for the game's screens: access to the running game's objects, pictures, popup
 * actions, dates, sound and the quest banner. The player, tables and network client are reached
 * through the running GameContext, which is looked up on each call and may be missing, so the
 * pointers can be null. Named pictures are searched in a fixed order: frame cache, downloaded
 * pictures, package. Dates come in two kinds, real moments and game-local ones shifted by the zone
 * offset, and the two must not be mixed in one subtraction.
 */
#include "Util/VLUtil.h"

#include <cmath>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "GameContext.h"
#include "User.h"
#include "crypto/Digest.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/Resources.h"
#include "engine/SpriteFrame.h"
#include "foundation/Bundle.h"
#include "foundation/DateFormatter.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "foundation/TimeZone.h"
#include "tessaly/NetworkClass.h"
#include "ui/Controls.h"
#include "ui/View.h"

namespace {
constexpr const char* kTag = "VLUtil";
constexpr const char* kPlaceholder = "0.png";

// A picture name from a table or a caller: relative and inside the folder it is looked up in.
bool safePictureName(std::string_view name) {
  // An empty name is refused along with absolute ones, so the folder itself can never be the
  // result.
  std::filesystem::path p{std::string(name)};
  if (p.empty() || p.is_absolute() || p.has_root_name()) return false;
  // Whole path parts are compared: "a/../b.png" is refused, while "a..b.png" passes.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

// The path check runs first, so a refused name never reaches the resource lookup.
bool inPackage(std::string_view name) { return safePictureName(name) && eng::resolveResource(name).has_value(); }

// One object of the running game's context; null without one.
template <typename T>
T* sharedObject(T* GameContext::*field) {
  GameContext* context = GameContext::running();
  return context ? context->*field : nullptr;
}
// Overload for the fields the context holds by counted reference. The caller gets a bare pointer
// that keeps nothing alive, so it should be fetched again and not stored across a game reset.
template <typename T>
T* sharedObject(fnd::RefPtr<T> GameContext::*field) {
  GameContext* context = GameContext::running();
  return context ? (context->*field).get() : nullptr;
}

// The size check keeps the subtraction from wrapping when the text is shorter than the suffix.
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
}  // namespace

std::optional<std::filesystem::path> VLUtil::downloadedPicture(std::string_view name) {
  if (!safePictureName(name)) return std::nullopt;
  auto path = fnd::files::documents() / "pic" / std::string(name);
  // With an error code the check does not throw; a path that cannot be examined simply counts as
  // no picture, and so does a folder.
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) return path;
  return std::nullopt;
}

// --- shared objects ---

// Each reads the running game's context afresh: a game reset replaces the player in it.
GameHost* VLUtil::sharedAppDelegate() { return sharedObject(&GameContext::host); }
User* VLUtil::sharedUser() { return sharedObject(&GameContext::user); }
// Null in two cases: no player, or a player whose record has not been set.
UserData* VLUtil::sharedUserData() {
  User* user = sharedUser();
  return user ? user->status() : nullptr;
}
DataTableSource* VLUtil::sharedPlist() { return sharedObject(&GameContext::plist); }
NetworkClass* VLUtil::sharedNetWork() { return sharedObject(&GameContext::network); }

void VLUtil::logEvent(std::string_view event) {
  GameContext* context = GameContext::running();
  // A sink set in the context takes the event alone; the network client does not see it then.
  if (context && context->usageSink)
    context->usageSink(event);
  else if (NetworkClass* network = sharedNetWork())
    network->logEvent(event);  // the usage log: the analytics service and the log server
  else
    fnd::logInfo(kTag, "usage event ", event, " (no game-server client to log it)");
}

void VLUtil::usePackageFolders(std::vector<std::filesystem::path> folders) {
  fnd::Bundle::main().setSearchPaths(folders);
  eng::setResourceSearchPaths(folders);
  // The engine, bundle and audio lookups get the same list so that they find the same files. This
  // call must stay last, because it moves the list away.
  eng::AudioEngine::shared().setSearchPaths(std::move(folders));
}

// --- window and device ---

ui::View* VLUtil::glView() {
  ui::EngineHostView& host = ui::EngineHostView::shared();
  // Attached once per run; without a running game (a bare test) once per process.
  static bool attachedWithoutContext = false;
  GameContext* context = GameContext::running();
  // A reference, so that setting it below marks the context itself. A new context starts with its
  // own flag and can attach the view again.
  bool& attached = context ? context->engineViewAttached : attachedWithoutContext;
  if (!attached) {
    host.attach();
    attached = true;
  }
  return &host;
}

void VLUtil::removePlatformControls(bool endTextEditing) {
  ui::View* view = glView();
  if (!view) return;
  // A copy, because removing a view changes the parent's list during the loop; its counted
  // references also keep each view alive until the loop is over.
  const std::vector<fnd::RefPtr<ui::View>> subviews = view->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    ui::View* v = it->get();
    switch (v->kind()) {
      case ui::View::Kind::TextField:
        // Text fields are never removed here. They only give up the keyboard focus, and only when
        // the caller asks for it.
        if (!endTextEditing) break;
        if (auto* field = dynamic_cast<ui::TextField*>(v)) field->resignFirstResponder();
        break;
      case ui::View::Kind::ActivityIndicator:
      case ui::View::Kind::Switch:
      case ui::View::Kind::Button:
      case ui::View::Kind::WebView:
        v->removeFromSuperview();
        break;
      default:
        break;
    }
  }
}

eng::Size VLUtil::winSize() { return eng::Director::shared().winSize(); }
bool VLUtil::isPad() { return eng::Director::shared().isPad(); }

std::string VLUtil::defaultFontName() {
  // An empty font name counts as not set, which is the state of a player before its font setup has
  // run.
  if (User* user = sharedUser(); user && !user->defaultFontName().empty()) return user->defaultFontName();
  return "Cochin";
}

// --- pictures ---

std::string VLUtil::HDFile(std::string_view base) { return std::string(base) + ".png"; }

fnd::RefPtr<eng::Sprite> VLUtil::ccSpriteDirectWithFile(std::string_view frame) {
  return eng::Sprite::createWithSpriteFrameName(frame);
}

// Follows the search order of ccSpriteWithFile, and the two must change together. It tells where a
// name is found first, not whether that file can be read: a damaged download still answers "pic",
// though the sprite would then come from the package.
std::string VLUtil::spriteSourceOf(std::string_view name) {
  if (name.empty()) return "placeholder";
  if (eng::FrameCache::shared().spriteFrameByName(name)) return "frame";
  if (downloadedPicture(name)) return "pic";
  if (inPackage(name)) return "package";
  return "";
}

fnd::RefPtr<eng::Sprite> VLUtil::ccSpriteWithFile(std::string_view name) {
  if (name.empty()) return eng::Sprite::createWithFile(kPlaceholder);
  if (auto* frame = eng::FrameCache::shared().spriteFrameByName(name)) return eng::Sprite::createWithSpriteFrame(frame);
  if (auto pic = downloadedPicture(name)) {
    // A downloaded file that exists but gives no sprite does not end the search; the package copy
    // gets its turn.
    if (auto sprite = eng::Sprite::createWithFile(pic->string())) return sprite;
    fnd::logWarning(kTag, "picture ", pic->string(), " cannot be read; trying the package");
  }
  if (inPackage(name))
    if (auto sprite = eng::Sprite::createWithFile(name)) return sprite;
  fnd::logWarning(kTag, "no picture \"", name, "\" in the frames, the pictures folder or the package");
  return nullptr;
}

// For callers that add the result to a node without a null check.
fnd::RefPtr<eng::Sprite> VLUtil::pictureOrEmpty(std::string_view name) {
  if (auto sprite = ccSpriteWithFile(name)) return sprite;
  return eng::Sprite::create();
}

fnd::RefPtr<eng::Sprite> VLUtil::pictureOrPlaceholder(std::string_view name) {
  if (auto sprite = ccSpriteWithFile(name)) return sprite;
  // Goes through pictureOrEmpty, so a missing placeholder ends in an empty sprite and not in
  // another search for the placeholder.
  return pictureOrEmpty(kPlaceholder);
}

bool VLUtil::existCheck(std::string_view name) {
  if (name.empty()) return false;
  // Names without a lower-case ".png" ending pass unchecked, for example the base name of a frame
  // animation. A true result is therefore no proof that a sprite can be made, and callers still
  // have to check the sprite.
  if (!endsWith(name, ".png")) return true;
  return eng::FrameCache::shared().spriteFrameByName(name) || downloadedPicture(name) || inPackage(name);
}

fnd::RefPtr<eng::TextLabel> VLUtil::borderingText(const std::optional<std::string>& text, eng::Color3B textColor,
                                                  eng::Color3B borderColor, float fontSize) {
  // Only a missing text gives null; an empty string still makes a label.
  if (!text) return nullptr;
  const std::string font = defaultFontName();
  auto label = eng::TextLabel::create(*text, font, fontSize);
  label->setColor(textColor);
  // The outline is four copies of the text, each moved half a unit along a diagonal and drawn
  // behind the label by the order -1. The copies are labels of their own, so whoever changes the
  // text later has to change them too.
  for (eng::Vec2 offset : {eng::Vec2{0.5f, 0.5f}, eng::Vec2{-0.5f, 0.5f}, eng::Vec2{0.5f, -0.5f}, eng::Vec2{-0.5f, -0.5f}}) {
    auto border = eng::TextLabel::create(*text, font, fontSize);
    border->setColor(borderColor);
    // Anchored at the lower left corner, so the offset alone decides how far a copy lies from the
    // label's own text.
    border->setAnchorPoint({0, 0});
    border->setPosition(offset);
    label->addChild(border, -1);
  }
  return label;
}

float VLUtil::autoScaleSprite(const eng::Sprite* sprite, int maxSize) {
  if (!sprite) return 1.0f;
  eng::Size s = sprite->textureRect().size;
  // A sprite without a texture area is measured by its content size instead.
  if (s.width == 0) s = sprite->contentSize();
  float longer = std::max(s.width, s.height);
  // Only ever shrinks: 200 by 100 with a limit of 50 gives 0.25, while 40 by 30 stays at 1. A
  // sprite without any size also gives 1, so nothing is divided by zero.
  return longer > maxSize ? float(maxSize) / longer : 1.0f;
}

float VLUtil::coverWindow(eng::Node& backdrop, float parentScale) {
  const eng::Size s = backdrop.contentSize();
  const eng::Size win = winSize();
  // Without a usable size or parent scale there is nothing to divide by, and the backdrop keeps
  // its scale.
  if (s.width <= 0 || s.height <= 0 || parentScale <= 0) return backdrop.scale();
  // The larger ratio covers both sides, and dividing by the parent's scale cancels it out. A 400
  // by 400 backdrop in a 480 by 320 window under a parent scale of 0.5 gives max(1.2, 0.8) / 0.5 =
  // 2.4, which is 480 on the screen.
  const float scale = std::max(win.width / s.width, win.height / s.height) / parentScale;
  backdrop.setScale(scale);
  return scale;
}

// --- popups ---

fnd::RefPtr<eng::Sequence> VLUtil::popupAppearAction(eng::ActionPtr then) {
  // The node is shrunk before it is shown, so it does not flash at full size. It overshoots to 1.1
  // and settles at 1.0 after 0.24 s, whatever its scale was before; the follow-up action runs only
  // then.
  std::vector<eng::ActionPtr> parts{eng::ScaleTo::create(0, 0.01f), eng::Show::create(), eng::ScaleTo::create(0.2f, 1.1f),
                                    eng::ScaleTo::create(0.04f, 1.0f)};
  if (then) parts.push_back(then);
  return eng::Sequence::create(std::move(parts));
}

fnd::RefPtr<eng::Sequence> VLUtil::popupDisappearAction(eng::ActionPtr then) {
  // Leaves the node hidden at scale 0.01 but still in its parent; removing it is up to the
  // follow-up action or the caller.
  std::vector<eng::ActionPtr> parts{eng::ScaleTo::create(0.04f, 1.1f), eng::ScaleTo::create(0.15f, 0.01f),
                                    eng::Hide::create()};
  if (then) parts.push_back(then);
  return eng::Sequence::create(std::move(parts));
}

// --- dates ---

fnd::Date VLUtil::deviceDate(fnd::Date date) { return date + fnd::TimeZone::defaultZone().secondsFromGMT(date); }

fnd::Date VLUtil::UTCDate(fnd::Date date) {
  // The offset is taken at the real moment the shifted date stands for, so that the two
  // conversions undo each other.
  const fnd::TimeZone zone = fnd::TimeZone::defaultZone();
  // Example with an offset of 1 h that becomes 2 h at 01:00 UTC: the real moment 00:30 is shifted
  // to 01:30. The offset at 01:30 is already 2 h, which gives the guess 23:30; the offset there is
  // 1 h, and 01:30 less 1 h is 00:30 again.
  fnd::Date guess = date - zone.secondsFromGMT(date);
  return date - zone.secondsFromGMT(guess);
}

std::optional<fnd::Date> VLUtil::dateFromNSString(std::string_view text) {
  // The text is read as the device's wall-clock time, so the result is a real moment and not a
  // game-local date. Text that does not fit the pattern gives no date.
  fnd::DateFormatter formatter("yyyy/MM/dd HH:mm", fnd::TimeZone::defaultZone());
  return formatter.parse(text);
}

std::string VLUtil::stringOfEndDateWithStartDate(fnd::Date gameLocalStart, int hours) {
  // Turned back into a real moment first, because the formatter applies the zone itself and the
  // offset would otherwise count twice.
  fnd::Date end = UTCDate(gameLocalStart) + hours * 3600.0;
  std::string column;
  if (User* user = sharedUser(); user && user->language()) column = user->language()->name();
  // The size check protects substr, which throws when the start lies beyond the end. Without a
  // player or language the month comes first.
  bool japanese = column.size() >= 2 && column.substr(column.size() - 2) == "ja";
  fnd::DateFormatter formatter(japanese ? "yyyy/MM/dd" : "MM/dd/yyyy", fnd::TimeZone::defaultZone());
  return formatter.string(end);
}

std::string VLUtil::stringOfRemainingTimeWithStartDate(fnd::Date gameLocalStart, int hours) {
  // The start is not passed through UTCDate here, since the current time goes through localDate
  // before the subtraction.
  double remaining = (gameLocalStart + hours * 3600.0) - localDate(fnd::Date::now());
  // After the deadline the window shows no time left rather than negative numbers.
  if (remaining < 0) remaining = 0;
  int h = int(remaining / 3600);
  // Each number with its unit after a space, as the shops and the farm's windows write a time.
  std::string first = h < 24 ? fnd::str::format("%d %@", {h, fnd::localized("hr")})
                             : fnd::str::format("%d %@ %d %@", {h / 24, fnd::localized("day"), h % 24, fnd::localized("hr")});
  // What is left after the full hours. With 93784 s remaining, h is 26 and reads as 1 day 2 hr;
  // the other 184 s give 3 min 4 sec.
  int m = int((remaining - 3600.0 * h) / 60);
  int s = int(remaining - 3600.0 * h - 60.0 * m);
  return fnd::str::format("%@ %d %@ %d %@", {first, m, fnd::localized("min"), s, fnd::localized("sec")});
}

std::optional<fnd::Date> VLUtil::dateFromServer() {
  NetworkClass* network = sharedNetWork();
  // No client or no host means no request at all; callers must be ready for a missing date.
  if (!network || network->config().staticHost.empty()) return std::nullopt;
  auto unixSeconds = HttpHead::dateFromUrl(network->config().staticHost + "/tm.dat");
  if (!unixSeconds) return std::nullopt;
  return fnd::Date::fromUnix(*unixSeconds);
}

std::optional<std::string> VLUtil::SHA256(std::string_view text) {
  // Text outside ASCII is refused, not hashed. The loop variable must be unsigned, because a
  // signed char could never exceed 0x7f.
  for (unsigned char c : text)
    if (c > 0x7f) return std::nullopt;
  auto digest = cry::sha256(text);
  return cry::hexLower(digest);
}

// --- sound ---

void VLUtil::audioMethod(bool title) {
  // Without a record, sound and music count as switched on and the songs as not swapped.
  UserData* data = sharedUserData();
  bool soundOff = data && data->SoundOFF();
  bool musicOff = data && data->MusicOFF();
  bool swap = data && data->SwapSongs();
  auto& audio = eng::AudioEngine::shared();
  if (!soundOff) audio.setEffectsVolume(1.0f);
  if (musicOff) {
    audio.stopBackgroundMusic();
    audio.setBackgroundMusicVolume(0);
  } else {
    audio.setBackgroundMusicVolume(0.5f);
    // Music that is already playing only gets its volume set. The title flag therefore has no
    // effect on the song until the current one has stopped.
    if (!audio.isBackgroundMusicPlaying()) {
      // Swapping turns the choice round: the title screen with swapped songs starts the main
      // intro, and the farm the title intro.
      bool titleIntro = title != swap;
      // Set before playback starts, so that the end of the intro cannot be missed. The context is
      // looked up when the intro ends, as it may be another one by then, or none.
      audio.setMusicCompletionListener([titleIntro] {
        GameContext* context = GameContext::running();
        if (context && context->introFinished) context->introFinished(titleIntro);
      });
      audio.playBackgroundMusic(titleIntro ? "mirel_title_intro.aifc" : "mirel_main_intro.aifc", false);
    }
  }
  audio.setEffectsVolume(soundOff ? 0.0f : 1.0f);
}

// --- quests ---

std::optional<fnd::Value> VLUtil::questInfo(int questId) {
  if (questId == 0) return std::nullopt;
  DataTableSource* plist = sharedPlist();
  if (!plist) return std::nullopt;
  fnd::Array rows = plist->getPlistArray("QuestMirel");
  // Searched from the end, so the last of several rows with the same id wins. Id 0 stands for no
  // quest and was turned away above.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (it->isDict() && it->get("id").intValue() == questId) return *it;
  return std::nullopt;
}

fnd::RefPtr<eng::Node> VLUtil::questIcon(const fnd::Value& questRow) {
  int type = questRow.get("quest_type").intValue();
  // Only these two quest types get an icon from the market table; for others the caller gets null.
  if (type != 1 && type != 4) return nullptr;
  DataTableSource* plist = sharedPlist();
  if (!plist) return nullptr;
  int itemId = questRow.get("sd_id").intValue();
  fnd::Value item;
  // Runs to the end without a break, so here too the last row with the id wins.
  for (const auto& row : plist->getPlistArray("MarketSdMirel"))
    if (row.isDict() && row.get("id").intValue() == itemId) item = row;
  if (!item.isDict()) return nullptr;
  std::string thumb = item.get("thmb_file").stringValue();
  if (!existCheck(thumb)) return nullptr;
  auto sprite = ccSpriteWithFile(thumb);
  if (!sprite) return nullptr;
  // Position and scale suit an icon used by itself; questCompleteIcon replaces both.
  sprite->setPosition({20, 36});
  if (item.get("sd_type").intValue() == 5) {
    sprite->setScale(0.3f);
  } else {
    int sizeType = item.get("size_type").intValue();
    sprite->setScale(sizeType == 2 ? 0.3f : sizeType == 1 ? 0.425f : 0.25f);
  }
  return sprite;
}

fnd::RefPtr<eng::Node> VLUtil::questCompleteIcon(int questId, std::function<void()> onSlidOut) {
  // An unknown quest ends here, before any node is built or sound played.
  auto row = questInfo(questId);
  if (!row) return nullptr;
  eng::Size win = winSize();
  const std::string font = defaultFontName();
  auto node = eng::Node::create();
  auto banner = ccSpriteDirectWithFile("quest_complete.png");
  banner->setAnchorPoint({0.5f, 0});
  // With its anchor at the bottom edge the banner starts just above the window, out of sight until
  // the first move.
  banner->setPosition({win.width / 2, win.height});
  node->addChild(banner, 10);
  eng::Size b = banner->contentSize();

  // Three rows inside the banner's plaque (its middle, between the ribbon ends): the title, the
  // quest's name, and the coins and XP it paid; the quest's picture stands left of the rows.
  const eng::Rect plaque(b.width * 0.1f, b.height * 0.25f, b.width * 0.8f, b.height * 0.64f);
  fnd::RefPtr<eng::Node> icon = questIcon(*row);
  // Without an icon the width is 0 and the text rows take over its space.
  const float iconWidth = icon ? plaque.size.height * 0.6f : 0;
  const float rowsX = plaque.minX() + iconWidth + 4, rowsWidth = plaque.maxX() - rowsX - 4;
  const float rowHeight = plaque.size.height / 3;
  // The middle of a row, counted from the top: in a plaque 90 high the rows are 30 high and lie
  // 15, 45 and 75 below its upper edge.
  auto rowY = [&](int fromTop) { return plaque.maxY() - rowHeight * (float(fromTop) + 0.5f); };
  if (icon) {
    const eng::Size is = icon->contentSize();
    // The content size does not include the scale questIcon has set, so the new scale is worked
    // out from the unscaled picture.
    const float longer = std::max(is.width, is.height);
    icon->setScale(longer > iconWidth ? iconWidth / longer : 1.0f);
    icon->setPosition({plaque.minX() + iconWidth / 2 + 2, plaque.midY()});
    banner->addChild(icon, 15);
  }
  auto title = eng::TextLabel::create(fnd::localized("q_text3"), font, 15);
  title->setColor({0, 0, 0});
  title->setPosition({rowsX + rowsWidth / 2, rowY(0)});
  title->fitInto({rowsWidth, rowHeight});
  banner->addChild(title);

  std::string nameColumn = "name_en";
  if (User* user = sharedUser(); user && user->language()) nameColumn = user->language()->name();
  std::string name = row->get(nameColumn).stringValue();
  // The table writes a line break as a backslash and an n. Each replacement takes one backslash
  // away, so the loop comes to an end.
  for (size_t at; (at = name.find("\\n")) != std::string::npos;) name.replace(at, 2, "\n");
  auto nameLabel = eng::TextLabel::create(name, font, 13);
  nameLabel->setColor({0, 0, 0});
  nameLabel->setPosition({rowsX + rowsWidth / 2, rowY(1)});
  nameLabel->fitInto({rowsWidth, rowHeight});
  banner->addChild(nameLabel, 5, 4);

  // Each value: its picture, then its number left-aligned in the rest of its half of the row.
  const float half = rowsWidth / 2, pictureSide = rowHeight;
  auto addValue = [&](const char* frame, int slot, const fnd::Value& value) {
    const float x0 = rowsX + half * float(slot);
    auto picture = ccSpriteDirectWithFile(frame);
    // Fitted to the row height and then cut by a tenth to leave a margin; a picture smaller than
    // the row is not enlarged.
    picture->setScale(autoScaleSprite(picture.get(), int(pictureSide)) * 0.9f);
    picture->setPosition({x0 + pictureSide / 2 + 4, rowY(2)});
    banner->addChild(picture);
    auto label = eng::TextLabel::create(fnd::str::format("%lld", {value.longLongValue()}), font, 13);
    label->setColor({0, 0, 0});
    label->setAnchorPoint({0, 0.5f});
    label->setPosition({x0 + pictureSide + 6, rowY(2)});
    label->fitInto({half - pictureSide - 8, rowHeight});
    banner->addChild(label);
  };
  addValue("coin_small.png", 0, row->get("coin"));
  addValue("xp_small.png", 1, row->get("xp"));

  eng::AudioEngine::shared().playEffect("quest_complete.caf");
  // On a pad the banner moves up 10 units less than it came down, so a strip remains until the
  // node removes itself.
  float back = isPad() ? b.height - 10 : b.height;
  node->runAction(eng::Sequence::create(
      {eng::MoveBy::create(0.4f, {0, -b.height}), eng::DelayTime::create(2.5f), eng::MoveBy::create(0.4f, {0, back}),
       eng::CallFunc::create([onSlidOut] {
         // Read when the banner has left, 3.3 s after the start, because the record may have been
         // replaced meanwhile. The callback runs only while the tutorial is unfinished or there is
         // no record, and before the node is removed.
         UserData* data = sharedUserData();
         bool tutorialFinished = data && data->tutorialFinished();
         if (!tutorialFinished && onSlidOut) onSlidOut();
       }),
       eng::RemoveSelf::create(true)}));
  return node;
}

namespace {
constexpr std::string_view kDefaultNameKey = "fa1_text2";
}

// A name equal to the text key itself also counts as unnamed, so farmNameOrDefault shows the
// localized default and not the bare key.
bool VLUtil::isUnnamedFarm(std::string_view name) { return name.empty() || name == "NULL" || name == kDefaultNameKey; }

std::string VLUtil::jewelsName() {
  const std::string word = fnd::localized("hybrid09");
  // The empty case is split off because substr(1) throws on an empty string.
  return word.empty() ? word : fnd::str::upper(word.substr(0, 1)) + word.substr(1);
}

std::string VLUtil::farmNameOrDefault(std::string_view name) {
  // The default is localized on each call and not stored.
  return isUnnamedFarm(name) ? fnd::localized(kDefaultNameKey) : std::string(name);
}
