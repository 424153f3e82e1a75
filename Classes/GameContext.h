#pragma once
// GameContext: the objects one run of the game shares, owned by the application delegate for the
// whole run: the player object, the game-server client, the data-table store, the store purchase
// client and the delegate itself as the scenes' host. The delegate builds it at launch and the
// scenes take their tools from it; VLUtil's shared-object operations read it.
//
// The running game's context is found through the platform's one application object: it is the
// context of the application's delegate (GameContextOwner). There is no other route, so a test or a
// tool that runs game code without the delegate makes a stand-in owner its application's delegate.
//
// Main thread only, except where a field says otherwise.

#include <functional>
#include <string_view>

#include "Data/DataTableSource.h"
#include "foundation/Ref.h"
#include "services/Application.h"

class GameHost;
class InAppPurchaseClient;
class NetworkClass;
class User;
namespace ui {
class NavigationController;
}

struct GameContext {
  GameContext();
  ~GameContext();
  GameContext(const GameContext&) = delete;
  GameContext& operator=(const GameContext&) = delete;

  // The player object; replaced by a game reset (the delegate's setUser).
  fnd::RefPtr<User> user;
  // The game-server client.
  fnd::RefPtr<NetworkClass> network;
  // The data-table store the game reads its tables from (the delegate's VLPlistClass).
  DataTableSource* plist = nullptr;
  // The store purchase client; null until the launch makes it (every caller then behaves as if the
  // store refused payments).
  InAppPurchaseClient* inappp = nullptr;
  // The application delegate as the scenes see it.
  GameHost* host = nullptr;
  // The window's root navigation controller (the game's RootNaviViewController), made on first use.
  fnd::RefPtr<ui::NavigationController> viewController;

  // Usage events go to this sink when one is set (tests), else to the game-server client's log.
  std::function<void(std::string_view)> usageSink;
  // Called when an intro of the background music ends (true: the title intro).
  std::function<void(bool)> introFinished;
  // The engine's view was made ready for drawing and touches during this run.
  bool engineViewAttached = false;

  // The running game's context: the one the platform application's delegate owns; null when the
  // delegate owns none (before the game's delegate is set, or after it went).
  static GameContext* running();
  // The running game's store purchase client, or null.
  static InAppPurchaseClient* runningStore();
};

// Who owns a run's context: the application delegate, or a stand-in of a test or a tool.
class GameContextOwner : public DataTableSourceHolder {
 public:
  virtual GameContext& gameContext() = 0;
  DataTableSource* heldTables() final { return gameContext().plist; }

 protected:
  ~GameContextOwner() = default;
};

// A context for code that runs parts of the game without its application delegate (the maintainers'
// tool, tests): while it lives it is the platform application's delegate, with no answers of its own
// to the application's events; when it goes the application has no delegate.
class ScopedGameContext : public svc::ApplicationDelegate, public GameContextOwner {
 public:
  ScopedGameContext();
  ~ScopedGameContext() override;
  ScopedGameContext(const ScopedGameContext&) = delete;
  ScopedGameContext& operator=(const ScopedGameContext&) = delete;

  GameContext& gameContext() override { return context_; }

 private:
  GameContext context_;
};
