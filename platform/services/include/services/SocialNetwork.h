#pragma once
// The social network: an active login (session) with read permissions, its state changes, and
// graph requests. Offline there is no network: no stored login opens, a login screen cannot be
// shown (the login fails), and every graph request fails. Tests script a FakeSocialNetwork.
// Every state change and graph answer arrives on the main run loop.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Lifetime.h"
#include "foundation/Value.h"

namespace svc {

class SocialNetwork {
 public:
  enum class SessionState { Created, Opening, Open, OpenTokenExtended, ClosedLoginFailed, Closed };
  using StateHandler = std::function<void(SessionState, std::optional<std::string> error)>;
  using GraphHandler = std::function<void(std::optional<fnd::Value> result, std::optional<std::string> error)>;

  virtual ~SocialNetwork() = default;
  static SocialNetwork& shared();
  static void setShared(std::shared_ptr<SocialNetwork> network);

  // True when a stored login opened at once. Later state changes go to onStateChange.
  virtual bool openActiveSession(const std::vector<std::string>& readPermissions, bool allowLoginUI,
                                 StateHandler onStateChange) = 0;
  virtual bool isActiveSessionOpen() const = 0;
  virtual void closeAndClearToken() = 0;
  virtual bool handleOpenURL(const std::string& url) = 0;
  virtual void handleDidBecomeActive() = 0;
  virtual void graphRequest(const std::string& path, GraphHandler handler) = 0;
};

const char* toString(SocialNetwork::SessionState state);

class OfflineSocialNetwork : public SocialNetwork {
 public:
  bool openActiveSession(const std::vector<std::string>& readPermissions, bool allowLoginUI,
                         StateHandler onStateChange) override;
  bool isActiveSessionOpen() const override { return false; }
  void closeAndClearToken() override {}
  bool handleOpenURL(const std::string&) override { return false; }
  void handleDidBecomeActive() override {}
  void graphRequest(const std::string& path, GraphHandler handler) override;
};

class FakeSocialNetwork : public SocialNetwork {
 public:
  // A stored login: the next open succeeds at once, without a login screen.
  void setStoredToken(bool stored) { storedToken_ = stored; }
  // What the login screen answers: opened, or failed with this error.
  void scriptLogin(bool succeeds, std::string error = "login failed") {
    loginSucceeds_ = succeeds;
    loginError_ = std::move(error);
  }
  void scriptGraph(const std::string& path, fnd::Value result) { graph_[path] = {std::move(result), std::nullopt}; }
  void scriptGraphError(const std::string& path, std::string error) { graph_[path] = {std::nullopt, std::move(error)}; }
  // Sends a state change to the open login's handler, as the network does (expiry, logout).
  void changeState(SessionState state, std::optional<std::string> error = std::nullopt);

  bool openActiveSession(const std::vector<std::string>& readPermissions, bool allowLoginUI,
                         StateHandler onStateChange) override;
  bool isActiveSessionOpen() const override { return open_; }
  void closeAndClearToken() override;
  bool handleOpenURL(const std::string& url) override;
  void handleDidBecomeActive() override { ++becameActive; }
  void graphRequest(const std::string& path, GraphHandler handler) override;

  std::vector<std::vector<std::string>> permissionsAsked;
  std::vector<std::string> graphPaths;
  std::vector<std::string> urlsHandled;
  int becameActive = 0;
  int closes = 0;

 private:
  struct Reply {
    std::optional<fnd::Value> result;
    std::optional<std::string> error;
  };
  void deliver(SessionState state, std::optional<std::string> error);
  bool storedToken_ = false;
  bool loginSucceeds_ = false;
  std::string loginError_ = "login failed";
  bool open_ = false;
  StateHandler handler_;
  std::map<std::string, Reply> graph_;
  fnd::Lifetime lifetime_;  // guards the answers queued for the main thread
};

}  // namespace svc
