/*
 * Turns the application's launch and lifecycle calls into calls on the player, the game-server
 * client, the table store, the engine and the outside services. The make calls return their
 * objects without storing them here; the later calls reach them through the raw user, network and
 * plist pointers, which the owner of the ports must fill in. A null pointer makes such a call do
 * nothing or give a fallback answer. makeStore and showTitleScene also register the windows and
 * links that scenes use later, so they carry setup as well as their own result.
 */
#include "App/AppPorts.h"

#include "App/FarmLinks.h"
#include "App/FrontEndLinks.h"
#include "App/StoreConfirmation.h"
#include "Data/FarmSnapshot.h"
#include "Data/UserData.h"
#include "EventResultBooking.h"
#include "Events/EventWindows.h"
#include "InAppPurchase/InAppPurchase.h"
#include "InAppPurchaseClient.h"
#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/MiniGameScreens.h"
#include "UILayers/GalleryWindows.h"
#include "MiniGame/VivavIzazid.h"
#include "UILayers/HybridizationWindows.h"
#include "UILayers/InfoWindows.h"
#include "UILayers/MarketWindows.h"
#include "UILayers/ProgressionWindows.h"
#include "UILayers/RouletteWindows.h"
#include "UILayers/StoreWindows.h"
#include "Social/SocialWindows.h"
#include "UILayers/VLUIReNameLayer.h"
#include "UILayers/VLUIjewelLayer.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "Util/VLUtilRules.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PercentEscape.h"
#include "foundation/RunLoop.h"
#include "foundation/Settings.h"
#include "foundation/TimeZone.h"
#include "foundation/Url.h"
#include "services/Analytics.h"
#include "services/CrashReporter.h"
#include "services/Application.h"
#include "services/Device.h"
#include "services/Interstitial.h"
#include "services/OfferWall.h"
#include "services/Store.h"
#include "tessaly/FarmUpload.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/UserNetworkPlayer.h"
#include "Scenes/OpeningScene.h"
#include "ui/Controls.h"
#include "ui/View.h"
#include "ui/ViewController.h"

AppPorts::AppPorts() = default;
AppPorts::~AppPorts() = default;

fnd::RefPtr<User> AppPorts::makeUser() { return User::init(); }

fnd::RefPtr<NetworkClass> AppPorts::makeNetwork() {
  // Can come back null; the null is then returned as it is, and the calls below treat it as having
  // no client.
  fnd::RefPtr<NetworkClass> network = NetworkClass::reachabilityForInternetConnection();
  if (network) {
    // The player gets functions instead of values, so the user and the farm name need not exist
    // yet when the client is made.
    auto player = std::make_shared<UserNetworkPlayer>([] { return VLUtil::sharedUser(); },
                                                      [] { return fnd::localized("fa1_text2"); });
    // The client is given a raw pointer, so the closure holds the shared_ptr: the player lives as
    // long as the closure does.
    network->setPlayerSource([player] { return player.get(); });
    // The usage log reads the player of the moment (a game reset replaces it).
    network->usageLog().setUserSource([] { return VLUtil::sharedUser(); });
  }
  return network;
}

std::unique_ptr<VLPlistClass> AppPorts::makePlist() {
  VLPlistClass::Options options = VLPlistClass::Options::fromSettings();
  // Passed as a function for the same reason as in makeNetwork: the user data may be made or
  // replaced after the table store.
  options.record = [] { return VLUtil::sharedUserData(); };
  return std::make_unique<VLPlistClass>(std::move(options));
}

bool AppPorts::startNotifier() { return network && network->startNotifier(); }
void AppPorts::dnsCheck() { if (network) network->dnsCheck(); }
std::string AppPorts::newUUID() { return NetworkClass::stringWithUUID(); }
bool AppPorts::updateMyCode() { return network && network->updateMyCode(); }
bool AppPorts::requestMyCode() { return network && network->requestMyCode(); }
bool AppPorts::reachable() { return network && network->currentReachabilityStatus() != tessaly::NetworkStatus::None; }
// Without a static-content host the clock is not checked, on the foreground as on the title's Play.
bool AppPorts::checkTimeCheat() {
  // True also stands for "not checked": a missing client passes too, so a caller cannot tell a
  // passed check from one that was skipped.
  return !network || !network->clockCheckApplies() || network->checkTimeCheat(nullptr);
}
bool AppPorts::sendFarmData() { return user && network && tessaly::sendFarmData(*user, *network); }
void AppPorts::sendKeptEventResults() {
  if (user && network) EventResultBooking::sendKept(*user, *network);
}
bool AppPorts::uploadFriendList(const fnd::Value& friends) { return network && network->uploadFriendList(friends); }

// Makes two independent registrations, one after the other, and returns the outcome of the first
// alone. Both requests are synchronous and hold up the calling thread, so this belongs in
// runInBackground.
bool AppPorts::registerDeviceToken(const std::string& userCode, const std::string& token) {
  const std::string version = fnd::Settings::shared().string("bundle_version");
  bool registered = false;
  // Without a client or a server URL the first registration is skipped and registered stays false,
  // but the push service is still tried.
  if (network && !network->serverURL().empty()) {
    // Each value is escaped by itself before joining, so a reserved character cannot end its
    // parameter early: "a&b" travels as "a%26b".
    const std::string query = "/registration2/devicetoken?code=" +
                              fnd::str::percentEscape(userCode, fnd::str::Escape::Unreserved) +
                              "&device_token=" + fnd::str::percentEscape(token, fnd::str::Escape::Unreserved);
    fnd::URLRequest request = network->signedRequest(query, 30);
    registered = fnd::URLSession::shared().sendSynchronous(request).status() == 200;
  }
  const std::string host = fnd::Settings::shared().host("push_service");
  // An empty host turns the push service off; the game server's answer still counts.
  if (host.empty()) return registered;
  std::string language = "en";
  auto preferred = fnd::Locale::preferredLanguages();
  // Only the first preferred language is looked at, and it must match exactly: "ko" is sent as it
  // is, while "fr" or "zh-Hant" leaves "en".
  if (!preferred.empty() && (preferred[0] == "ja" || preferred[0] == "zh-Hans" || preferred[0] == "ko" || preferred[0] == "en"))
    language = preferred[0];
  // Whole hours, cut toward zero: 19800 seconds (+5:30) gives 5, and -12600 (-3:30) gives -3.
  const int zone = fnd::TimeZone::systemZone().secondsFromGMT() / 3600;
  const unsigned kinds = svc::Application::shared().enabledRemoteNotificationTypes();
  // Tests one bit of the mask, so each notification kind is reported separately.
  auto on = [&](unsigned k) { return (kinds & k) ? "enabled" : "disabled"; };
  svc::Device& device = svc::Device::current();
  std::string query = "/apns/apns.php?task=register&app_id=MIREL&app_version=" + version + "&device_uid=" + userCode +
                      "&device_token=" + token + "&device_model=" + device.model() +
                      "&device_version=" + device.systemVersion() + "&language=" + language +
                      "&country=" + fnd::Locale::current().countryCode().value_or("") +
                      "&timezone=" + std::to_string(zone) + "&pushbadge=" + on(svc::kRemoteNotificationBadge) +
                      "&pushalert=" + on(svc::kRemoteNotificationAlert) + "&pushsound=" + on(svc::kRemoteNotificationSound);
  fnd::URLRequest request;
  // The parts above were joined unescaped, so the finished URL is escaped once, here: a space in
  // the device model becomes %20.
  request.url = fnd::str::percentEscape(host + query, fnd::str::Escape::UrlWhole);
  request.timeout = 5;
  // The response is dropped on purpose of the return value: a failure here leaves registered
  // unchanged.
  fnd::URLSession::shared().sendSynchronous(request);
  return registered;
}

void AppPorts::logEvent(const std::string& event) {
  // Events logged before a client is set still go out, through VLUtil.
  if (network) network->logEvent(event);
  else VLUtil::logEvent(event);
}

void AppPorts::temporaryClear() { if (plist) plist->temporaryClear(); }
void AppPorts::downloadPlists() { if (plist) plist->downloadPlists(); }
void AppPorts::resetPlistCashe() { if (plist) plist->resetPlistCashe(); }
void AppPorts::animationCashMake() { if (plist) plist->animationCashMake(); }
void AppPorts::refreshQuestFromPlist() {
  // Looks at VLUtil's shared table store instead of the plist field, because the refresh is
  // VLUtil's own and takes no store from here.
  if (user && VLUtil::sharedPlist()) VLUtil::refreshQuestFromPlist();
}

void AppPorts::installCrashReporter(std::function<std::string(const svc::UncaughtException&)> hook) {
  svc::CrashReporter::install(std::move(hook));
  fnd::logDebug("app", "crash reporter installed");
}
void AppPorts::uninstallCrashReporter() { svc::CrashReporter::uninstall(); }

void AppPorts::startAnalytics() { svc::Analytics::shared().startSession(fnd::Settings::shared().string("analytics_key")); }

void AppPorts::connectOfferWall() {
  const fnd::Settings& s = fnd::Settings::shared();
  svc::OfferWall::shared().connect(s.string("offer_wall_app_id"), s.secret("offer_wall_secret").reveal(),
                                   fnd::Value::dict({{"transition_effect", 10}, {"logging", true}}));
}
void AppPorts::requestOfferWallPoints() { svc::OfferWall::shared().requestPoints(); }
void AppPorts::spendOfferWallPoints(int points) { svc::OfferWall::shared().spendPoints(points); }

void AppPorts::addOfferWallDisplayAd() {
  fnd::RefPtr<ui::ViewController> controller = fnd::makeRef<ui::ViewController>();
  ui::View& holder = controller->view();
  // The offline wall shows no ad: an empty view stands in its place. The holder covers only the
  // ad, so every other touch still reaches the engine.
  fnd::RefPtr<ui::View> ad = ui::View::create();
  holder.setFrame(ad->frame());
  holder.addSubview(ad.get());
  VLUtil::glView()->addSubview(&holder);
  fnd::logDebug("app", "offer-wall display-ad view added (", svc::OfferWall::shared().hasDisplayAd() ? "ad" : "empty",
                ")");
}

void AppPorts::showInterstitial() {
  const fnd::Settings& s = fnd::Settings::shared();
  svc::Interstitial& ads = svc::Interstitial::shared();
  // The credentials go in first, since start and show take none.
  ads.configure(s.string("interstitial_app_id"), s.secret("interstitial_signature").reveal());
  ads.start();
  ads.show();
}

// The client is built on the first call only, but init and the registrations below run again on
// each call, so they must bear repeating.
InAppPurchaseClient* AppPorts::makeStore() {
  static InAppPurchase* client = new InAppPurchase;  // the process's one client, kept to the end
  client->init();
  registerStoreWindows();
  registerInfoWindows();
  registerMarketWindows();
  installFarmLinks();
  registerRouletteWindows();
  registerHybridizationWindows([] { VivavIzazid::isNewSale(); VivavIzazid::checkValidation(); });
  registerEventWindows();
  // The mini-game's result screen sends a player short of jewels to the same shop.
  MiniGameLinks::jewelShop = [](VLUILayer* opener, int tab, std::function<void()> onClose) -> fnd::RefPtr<eng::Node> {
    // A shop that cannot be made gives null, and onClose is then not handed on, so it will not
    // run.
    fnd::RefPtr<VLUIjewelLayer> shop = VLUIjewelLayer::layerWithLayer(opener);
    if (!shop) return nullptr;
    shop->setSelectedTab(tab);
    shop->setCallback(std::move(onClose));
    return shop;
  };
  // Only a catalogue store takes the product list and the confirm hook; with another kind of store
  // the cast gives null and both are skipped.
  if (auto* offline = dynamic_cast<svc::CatalogueStore*>(&svc::Store::shared())) {
    if (auto catalogue = fnd::Bundle::main().pathForResource("products", "json")) offline->loadCatalogue(*catalogue);
    else fnd::logError("store", "the package has no product catalogue (products.json); the store refuses payments");
    // A run with a window asks the player; a headless one has no player, so the store declines.
    if (!StoreConfirmation::headlessRun()) offline->setConfirmHook(StoreConfirmation::askThePlayer);
  }
  return client;
}
void AppPorts::preloadEffect(const std::string& name) { eng::AudioEngine::shared().preloadEffect(name); }
void AppPorts::registerForRemoteNotifications(unsigned types) {
  svc::Application::shared().registerForRemoteNotifications(types);
}
void AppPorts::reportError(const std::string& identifier, const std::string& message) {
  // The identifier fills both the first and the last argument, with the message between them.
  svc::Analytics::shared().logError(identifier, message, identifier);
}

void AppPorts::showTitleScene() {
  // The quest list, level-up, story and rating windows and the status menu the farm opens; the
  // menu's way back to the title leads here.
  registerProgressionWindows();
  // All registrations come before the scene is built, so its windows and links are in place when
  // it first needs them.
  registerMiniGameScreens();
  registerGalleryWindows();
  installFrontEndLinks();
  registerSocialWindows();
  fnd::RefPtr<eng::Scene> scene;
  // Only the first call can skip the title. With startPastTheTitle set, the launch opens
  // firstGameScene() and the next call, a restart, opens the title. A null farm scene falls
  // through to the title as well.
  if (startPastTheTitle && !titleShown_) {
    scene = firstGameScene();
    if (!scene) fnd::logError("app", "the farm could not be built; the game opens on the title");
  }
  if (!scene) scene = OpeningScene::scene();
  eng::Director& director = eng::Director::shared();
  // runWithScene is for the first scene alone. Testing titleShown_ too makes a second call replace
  // the scene even when the director reports none running.
  if (director.runningScene() || titleShown_) director.replaceScene(scene.get());
  else director.runWithScene(scene.get());
  // Set after the farm scene as well as after the title: it records that a first scene was handed
  // to the director.
  titleShown_ = true;
}

void AppPorts::closeOpenControls() { VLUtil::removePlatformControls(true); }

void AppPorts::stopMusic() { eng::AudioEngine::shared().stopBackgroundMusic(); }
void AppPorts::resumeMusic() { eng::AudioEngine::shared().resumeBackgroundMusic(); }
void AppPorts::playMusicLoop(const std::string& name) {
  fnd::logDebug("app", "music: the intro ended, ", name, " loops");
  eng::AudioEngine::shared().playBackgroundMusic(name, true);
}

void AppPorts::pushFarmEvent(int64_t value, int priority, const std::string& callback) {
  // The event carries 32 bits, so callers must keep value between -2147483648 and 2147483647.
  VLEventManager::farmEventManager().pushEvent(VLEvent::eventWithValue(static_cast<int32_t>(value), priority, callback));
}

void AppPorts::postNotification(const std::string& name) { fnd::NotificationCenter::defaultCenter().post(name); }

// The thread is detached and cannot be joined from here, so work must own what it uses or refer to
// objects that outlive it.
void AppPorts::runInBackground(std::function<void()> work) { fnd::dispatch::detachThread(std::move(work)); }
