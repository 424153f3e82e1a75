#pragma once
// The social screens over a real farm scene, headless, against a local game server: the player
// has the code "ABCDEF", the game-server client signs with the test secret and reaches the
// server, and the social windows are registered. Helpers open the world map in place of the farm,
// run the main loop until the background requests have answered, and draw the screen to a PNG.
#include <functional>
#include <string>

#include "support/FarmSceneFixture.h"
#include "support/SocialGameServer.h"
#include "Social/WorldMapScene.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "foundation/Str.h"
#include "engine/Renderer.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/Reachability.h"
#include "tessaly/UserNetworkPlayer.h"

class SocialFixture : public FarmSceneFixture {
 protected:
  static constexpr const char* kSecret = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
  void SetUp() override;
  void TearDown() override;

  // Steps frames (running the main queue) until `done` holds, at most `seconds` of real time.
  bool waitFor(const std::function<bool()>& done, double seconds = 10);
  // The world map in place of the farm, its first lists answered.
  WorldMapScene* openMap();
  // Friend rows in the record: n accepted friends named "Farm i" with codes "AAAAxx".
  void setFriends(int n, double ageSeconds = 60);
  static fnd::Value friendRow(const std::string& code, const std::string& name, int level, int apply = 0,
                              const std::string& isu = "");
  // Turns the network watcher's reachability off or on.
  void setOnline(bool on) { reachability->setFlags(on ? 0x2 : 0); }
  // The running scene drawn to build/screenshots/<file>; the renderer keeps the frame.
  void draw(eng::SoftwareRenderer& r, const std::string& file);
  // The newest dialog child of a layer (a VLUIConfirmLayer), or null.
  static VLUIConfirmLayer* dialogOn(eng::Node& layer);
  // The texts of every label below a node, in tree order.
  static std::vector<std::string> texts(const eng::Node& node);
  static bool hasText(const eng::Node& node, const std::string& text);

  socialtest::SocialGameServer server{kSecret, "1.5"};
  fnd::RefPtr<NetworkClass> net;
  tessaly::ManualReachability* reachability = nullptr;
  std::unique_ptr<UserNetworkPlayer> player;
  fnd::RefPtr<WorldMapScene> map;
};
