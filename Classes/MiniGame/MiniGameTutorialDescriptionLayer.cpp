/*
 * Shows a shaded page with an arrow and holds the round still until the arrow is tapped. Setup
 * blocks the explained layer's input at once, while the director's pause follows the 0.2-second
 * fade; end undoes both and removes the page. The explained layer is kept as a plain pointer, so
 * it must outlive the page.
 */
#include "MiniGame/MiniGameTutorialDescriptionLayer.h"

#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/Menu.h"

fnd::RefPtr<MiniGameTutorialDescriptionLayer> MiniGameTutorialDescriptionLayer::layerWithLayer(VLUILayer* layer) {
  auto page = fnd::makeRef<MiniGameTutorialDescriptionLayer>();
  page->initWithLayer(layer);
  return page;
}

bool MiniGameTutorialDescriptionLayer::initWithLayer(VLUILayer* layer) {
  VLUILayer::initWithLayer(layer);
  fatherLayer_ = layer;
  if (layer) layer->setIsInputEnabled(false);
  setIsInputEnabled(true);

  eng::Size win = VLUtil::winSize();
  setContentSize(win);
  shade_ = eng::ColorLayer::create({0, 0, 0, 0});
  addChild(shade_.get(), -1);
  // The pause waits for the shade: the director's pause would stop the fade itself.
  shade_->runAction(eng::Sequence::create({eng::FadeTo::create(kShadeTime, kShadeOpacity),
                                           eng::CallFunc::create([] { eng::Director::shared().pause(); })}));

  fnd::RefPtr<eng::Sprite> normal = VLUtil::pictureOrEmpty("minigame_arrow.png");
  fnd::RefPtr<eng::Sprite> pressed = VLUtil::pictureOrEmpty("minigame_arrow.png");
  auto item = eng::ImageMenuItem::create(normal.get(), pressed.get(), [this](eng::MenuItem*) { end(); });
  item->setPosition(win.width * 0.9f, win.height * 0.1f);
  arrow_ = item;
  arrowMenu_ = eng::Menu::create({item.get()});
  arrowMenu_->setPosition(0, 0);
  addChild(arrowMenu_.get(), 10);
  return true;
}

void MiniGameTutorialDescriptionLayer::end() {
  // A second tap must not resume the director and return the input again, since another page may
  // have paused it by then.
  if (ended_) return;
  ended_ = true;
  eng::AudioEngine::shared().playEffect("button_tap1.caf");
  eng::Director::shared().resume();
  if (fatherLayer_) fatherLayer_->setIsInputEnabled(true);
  // The arrow's callback runs inside the page it removes, so this reference keeps the page until
  // the call returns. Removal with cleanup also ends a fade still running, whose pause would
  // otherwise come after the resume.
  fnd::RefPtr<MiniGameTutorialDescriptionLayer> keep(this);
  removeFromParentAndCleanup(true);
}
