#include "Scenes/CreditScene.h"

#include "Data/UserData.h"
#include "Scenes/FrontEnd.h"
#include "UILayers/StoreWindowSupport.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "engine/TextLabel.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "services/Application.h"

namespace {

struct Role {
  const char* role;
  const char* name;
  float x, roleY, nameY;
  float roleSize, nameSize;
};
// The people's roles, as credits name them, and the line of the sources the pictures and sounds
// are built from (resources/art/CREDITS.md), apart from the people.
constexpr Role kRoles[] = {
    {"Game Design", "The mirel team", 0.28f, 0.72f, 0.66f, 12, 15},
    {"Art Direction", "The mirel team", 0.72f, 0.72f, 0.66f, 12, 15},
    {"Production", "The mirel team", 0.28f, 0.58f, 0.52f, 12, 15},
    {"Programming", "The mirel team", 0.72f, 0.58f, 0.52f, 12, 15},
    {"Tools", "The mirel team", 0.28f, 0.44f, 0.38f, 12, 15},
    {"Sound and Music", "The mirel team", 0.72f, 0.44f, 0.38f, 12, 15},
};
// Where the pictures and sounds come from, in lines of their own under the roles.
constexpr const char* kSources[] = {"Pictures: mirel's SVG templates and Noto Emoji (Google)",
                                    "Sounds and music: synthesised"};

}  // namespace

fnd::RefPtr<CreditScene> CreditScene::node() {
  auto layer = fnd::makeRef<CreditScene>();
  if (!layer->init()) return nullptr;
  return layer;
}

CreditScene::~CreditScene() { lifetime_.end(); }

bool CreditScene::init() {
  if (!VLUILayer::init()) return false;
  frontend::loadTitleSheets();
  if (!user_) user_ = fnd::RefPtr<User>(VLUtil::sharedUser());
  setIsInputEnabled(true);
  const eng::Size win = VLUtil::winSize();
  const float w = kNodeWidth, h = kNodeHeight;
  addChild(eng::ColorLayer::create({0, 0, 0, 0}).get(), 0);
  fnd::RefPtr<eng::Node> page = eng::Node::create();
  page->setContentSize({w, h});
  page->setAnchorPoint({0.5f, 0.5f});
  page->setPosition({win.width / 2, win.height / 2});
  addChild(page.get(), 1, kNodeTag);
  fnd::RefPtr<eng::Sprite> picture = storewin::picture("credits.jpg");
  picture->setPosition({w / 2, h / 2});
  VLUtil::coverWindow(*picture);
  page->addChild(picture.get(), 0);

  auto act = [this](void (CreditScene::*op)()) {
    return lifetime_.guard([this, op](eng::MenuItem*) {
      if (isInputEnabled()) (this->*op)();
    });
  };
  struct Item {
    const char* picture;
    eng::Vec2 at;
    float scale, pressedScale;
    void (CreditScene::*op)();
  };
  const Item items[] = {
      {"sweets_chocolatetruffle.png", {0.27f, 0.142f}, 0.55f, 1.1f, &CreditScene::popPlay},
      {"sweets_gumdrops.png", {0.72f, 0.142f}, 0.5f, 1.1f, &CreditScene::popPlay},
      {"quaver_logo.png", {0.27f, 0.85f}, 1.0f, 1.1f, &CreditScene::appStoreCallback},
      {"mirel_logo_en.png", {0.73f, 0.85f}, 0.30f, 0.31f / 0.30f, &CreditScene::swapAction},
  };
  fnd::RefPtr<eng::Menu> menu = eng::Menu::create();
  menu->setPosition({0, 0});
  fnd::RefPtr<eng::MenuItem> exit = frontend::pictureButton("exit_button.png", 1.1f, {-1, -1}, act(&CreditScene::startCallback));
  exit->setAnchorPoint({1, 1});
  exit->setPosition({w - 4, h - 4});
  menu->addChild(exit.get());
  for (const Item& i : items) {
    fnd::RefPtr<eng::MenuItem> item = frontend::pictureButton(i.picture, i.pressedScale, {0, 0}, act(i.op));
    item->setScale(i.scale);
    item->setPosition({i.at.x * w, i.at.y * h});
    menu->addChild(item.get());
  }
  page->addChild(menu.get(), 1);

  const std::string font = VLUtil::defaultFontName();
  auto text = [&](const char* words, float size, float x, float y) {
    fnd::RefPtr<eng::TextLabel> label = eng::TextLabel::create(words, font, size);
    label->setColor({0, 0, 0});
    label->setPosition({x * w, y * h});
    page->addChild(label.get(), 2);
  };
  text("Credits", 20, 0.5f, 0.89f);
  for (const Role& r : kRoles) {
    text(r.role, r.roleSize, r.x, r.roleY);
    text(r.name, r.nameSize, r.x, r.nameY);
  }
  text(kSources[0], 10, 0.5f, 0.30f);
  text(kSources[1], 10, 0.5f, 0.25f);

  const std::pair<const char*, eng::Vec2> boxes[] = {
      {"box_ul.png", {0, 1}}, {"box_bl.png", {0, 0}}, {"box_br.png", {1, 0}}};
  for (size_t i = 0; i < 3; ++i) {
    fnd::RefPtr<eng::Sprite> b = storewin::picture(boxes[i].first);
    b->setAnchorPoint(boxes[i].second);
    b->setPosition({boxes[i].second.x * w, boxes[i].second.y * h});
    page->addChild(b.get(), 1);
    box_[i] = b;
  }
  setTouchEnabled(true);
  return true;
}

void CreditScene::registerWithTouchDispatcher() { registerTargeted(touchPriority(), true); }

bool CreditScene::onTouchBegan(eng::Touch& touch) {
  eng::Node* page = getChildByTag(kNodeTag);
  if (!page) return true;
  const eng::Vec2 p = page->convertTouchToNodeSpace(touch);
  for (size_t i = 0; i < box_.size(); ++i) {
    const eng::Sprite* b = box_[i].get();
    if (!b) continue;
    const eng::Size s = b->contentSize();
    const eng::Vec2 origin{b->position().x - b->anchorPoint().x * s.width, b->position().y - b->anchorPoint().y * s.height};
    if (p.x >= origin.x && p.x <= origin.x + s.width && p.y >= origin.y && p.y <= origin.y + s.height) {
      // The boxes play do, re and mi, in their order.
      if (i == 0) playDo();
      else if (i == 1) playRe();
      else playMe();
      break;
    }
  }
  return true;
}

void CreditScene::popPlay() { frontend::play("shroom_pop.caf"); }
void CreditScene::playDo() { frontend::play("do.caf"); }
void CreditScene::playRe() { frontend::play("re.caf"); }
void CreditScene::playMe() { frontend::play("me.caf"); }

void CreditScene::swapAction() {
  if (UserData* data = user_ ? user_->status() : nullptr) data->setSwapSongs(!data->SwapSongs());
  eng::AudioEngine::shared().stopBackgroundMusic();
  VLUtil::globalAudioMethodForTitleMusic();
}

void CreditScene::appStoreCallback() {
  frontend::play("shroom_pop.caf");
  // The maker's page listing its games (the platform's store is always new enough for it).
  const std::string page = fnd::Settings::shared().string("maker_apps_page");
  if (page.empty() || !svc::Application::shared().openURL(page)) fnd::logWarning("credits", "the store page could not be opened");
}

void CreditScene::startCallback() {
  if (leaving_) return;
  leaving_ = true;
  frontend::play("button_tap2.caf");
  frontend::backToTitle();
}
