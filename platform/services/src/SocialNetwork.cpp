#include "services/SocialNetwork.h"

#include <mutex>

#include "ServicesSupport.h"

#include "foundation/Log.h"
#include "foundation/RunLoop.h"

namespace svc {
namespace {
std::mutex gMutex;
std::shared_ptr<SocialNetwork> gShared;
constexpr const char* kOffline = "the social network is not available offline";
}  // namespace

const char* toString(SocialNetwork::SessionState state) {
  switch (state) {
    case SocialNetwork::SessionState::Created: return "created";
    case SocialNetwork::SessionState::Opening: return "opening";
    case SocialNetwork::SessionState::Open: return "open";
    case SocialNetwork::SessionState::OpenTokenExtended: return "open (token extended)";
    case SocialNetwork::SessionState::ClosedLoginFailed: return "closed (login failed)";
    case SocialNetwork::SessionState::Closed: return "closed";
  }
  return "?";
}

SocialNetwork& SocialNetwork::shared() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gShared) gShared = std::make_shared<OfflineSocialNetwork>();
  return *gShared;
}

void SocialNetwork::setShared(std::shared_ptr<SocialNetwork> network) {
  std::lock_guard<std::mutex> lock(gMutex);
  detail::replaceShared(gShared, std::move(network));
}

bool OfflineSocialNetwork::openActiveSession(const std::vector<std::string>&, bool allowLoginUI,
                                             StateHandler onStateChange) {
  // No stored login can exist. A login the player asked for fails visibly; a silent one is
  // simply not opened.
  if (allowLoginUI && onStateChange)
    fnd::dispatch::async_main([onStateChange] { onStateChange(SessionState::ClosedLoginFailed, std::string(kOffline)); });
  return false;
}

void OfflineSocialNetwork::graphRequest(const std::string&, GraphHandler handler) {
  if (handler) fnd::dispatch::async_main([handler] { handler(std::nullopt, std::string(kOffline)); });
}

void FakeSocialNetwork::deliver(SessionState state, std::optional<std::string> error) {
  auto handler = handler_;
  if (handler) fnd::dispatch::async_main(lifetime_.guard([handler, state, error] { handler(state, error); }));
}

bool FakeSocialNetwork::openActiveSession(const std::vector<std::string>& readPermissions, bool allowLoginUI,
                                          StateHandler onStateChange) {
  permissionsAsked.push_back(readPermissions);
  handler_ = std::move(onStateChange);
  if (storedToken_) {
    open_ = true;
    deliver(SessionState::Open, std::nullopt);
    return true;
  }
  if (!allowLoginUI) return false;
  if (loginSucceeds_) {
    open_ = true;
    storedToken_ = true;
    deliver(SessionState::Open, std::nullopt);
  } else {
    open_ = false;
    deliver(SessionState::ClosedLoginFailed, loginError_);
  }
  return false;
}

void FakeSocialNetwork::changeState(SessionState state, std::optional<std::string> error) {
  open_ = state == SessionState::Open || state == SessionState::OpenTokenExtended;
  deliver(state, std::move(error));
}

void FakeSocialNetwork::closeAndClearToken() {
  ++closes;
  bool wasOpen = open_;
  open_ = false;
  storedToken_ = false;
  if (wasOpen) deliver(SessionState::Closed, std::nullopt);
}

bool FakeSocialNetwork::handleOpenURL(const std::string& url) {
  urlsHandled.push_back(url);
  return open_ || handler_ != nullptr;
}

void FakeSocialNetwork::graphRequest(const std::string& path, GraphHandler handler) {
  graphPaths.push_back(path);
  Reply reply;
  if (!open_) reply.error = "no open login";
  else if (auto it = graph_.find(path); it != graph_.end()) reply = it->second;
  else reply.error = "no scripted answer for " + path;
  if (handler) fnd::dispatch::async_main(lifetime_.guard([handler, reply] { handler(reply.result, reply.error); }));
}

}  // namespace svc
