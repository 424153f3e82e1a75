#pragma once
// A farm map on an 80 x 80 isometric map of 80 x 40-point tiles with the layers "base", "land" and
// "hatake", shown in a running scene, for a fresh player, with a stepped clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Farm/FarmTables.h"
#include "Farm/VLMapUtility.h"
#include "User.h"
#include "engine/Director.h"
#include "engine/HeadlessClock.h"
#include "engine/Node.h"
#include "engine/TileMap.h"

inline std::string farmTmx() {
  std::string zeros;
  zeros.reserve(80 * 80 * 2);
  for (int i = 0; i < 80 * 80; ++i) zeros += i ? ",0" : "0";
  std::string x = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="isometric" width="80" height="80" tilewidth="80" tileheight="40">
<tileset firstgid="1" name="hatake" tilewidth="80" tileheight="40" tilecount="32"/>
<tileset firstgid="33" name="land" tilewidth="240" tileheight="100" tilecount="1"/>
)";
  for (const char* name : {"base", "land", "hatake"})
    x += std::string("<layer name=\"") + name + "\" width=\"80\" height=\"80\"><data encoding=\"csv\">" + zeros + "</data></layer>\n";
  x += "</map>\n";
  return x;
}

inline fnd::Value itemRow(int id, int sd, int size, int seconds, int mature, int sizeType = 0) {
  return fnd::Value::dict({{"id", id},
                           {"sd_type", sd},
                           {"size", size},
                           {"size_type", sizeType},
                           {"seconds", seconds},
                           {"mature_time", mature},
                           {"anime1_file", "crop" + std::to_string(id) + "_1.png"},
                           {"anime2_file", "crop" + std::to_string(id) + "_2.png"},
                           {"anime3_file", "crop" + std::to_string(id) + "_3.png"},
                           {"anime4_file", "crop" + std::to_string(id) + "_4.png"},
                           {"anime5_file", "crop" + std::to_string(id) + "_5.png"},
                           {"thmb_file", "thumb" + std::to_string(id) + ".png"}});
}

class FarmFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::shared().reset();
    user = User::initForRestart();
    user->setTiles(&user->status()->Tiles());
    map = eng::TileMap::createWithXML(farmTmx());
    ASSERT_TRUE(map);
    scene = eng::Scene::create();
    scene->addChild(map.get());
    eng::Director::shared().runWithScene(scene.get());
    clock.stepFrames(1);
    fnd::Array rows{itemRow(101, 1, 22, 0, 0), itemRow(120, 1, 22, 300, 600), itemRow(700, 7, 11, 0, 0),
                    itemRow(701, 13, 11, 0, 0), itemRow(702, 14, 11, 0, 0), itemRow(800, 2, 11, 0, 0)};
    tables = std::make_shared<FarmTables>(rows, fnd::Array{});
    mapU = VLMapUtility::initWithMap(map.get(), user.get(), tables);
    ASSERT_TRUE(mapU);
  }
  void TearDown() override {
    mapU = nullptr;
    eng::Director::shared().reset();
  }
  // Runs the engine for a span of virtual time, a frame at a time.
  void advance(double seconds) { clock.stepFrames(int(seconds * 60 + 0.5)); }

  eng::HeadlessClock clock;
  fnd::RefPtr<User> user;
  fnd::RefPtr<eng::TileMap> map;
  fnd::RefPtr<eng::Scene> scene;
  std::shared_ptr<FarmTables> tables;
  fnd::RefPtr<VLMapUtility> mapU;
};
