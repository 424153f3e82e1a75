#include "GameContext.h"

#include "User.h"
#include "tessaly/NetworkClass.h"
#include "ui/ViewController.h"

GameContext::GameContext() = default;
GameContext::~GameContext() = default;

GameContext* GameContext::running() {
  auto* owner = dynamic_cast<GameContextOwner*>(svc::Application::shared().delegate());
  return owner ? &owner->gameContext() : nullptr;
}

InAppPurchaseClient* GameContext::runningStore() {
  GameContext* context = running();
  return context ? context->inappp : nullptr;
}

ScopedGameContext::ScopedGameContext() { svc::Application::shared().setDelegate(this); }

ScopedGameContext::~ScopedGameContext() {
  if (svc::Application::shared().delegate() == this) svc::Application::shared().setDelegate(nullptr);
}
