#pragma once
// A finished player's farm for the mushroom tests: a seeded random service, helpers that make and
// count mushrooms and find the gain display the farm shows for a pick.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "Farm/VLMapUtility.h"
#include "crypto/Random.h"
#include "engine/TextLabel.h"
#include "support/FarmSceneFixture.h"

class FarmMushroomFixture : public FarmSceneFixture {
 protected:
  void SetUp() override {
    FarmSceneFixture::SetUp();
    cry::Random::shared().seed(20261219);
  }

  VLMapUtility& mapU() { return *farm->mapU(); }

  // The mushroom records on the map: the regular ones (ids 0-2) or those of big mushrooms (10-12).
  std::vector<TileData*> mushrooms(bool regular) {
    std::vector<TileData*> out;
    for (auto& [key, value] : data().Tiles()) {
      auto* t = value.objectAs<TileData>();
      if (t && t->GID() == 25 && (t->ID() < 10) == regular) out.push_back(t);
    }
    return out;
  }
  size_t regularMushrooms() { return mushrooms(true).size(); }

  fnd::RefPtr<TileData> makeMushroom(int x, int y, int id) {
    return mapU().tileMake(mapU().positionAt({float(x), float(y)}), 25, id, false);
  }

  // Texts of the labels of the gain displays now on the farm (children at z 10 holding labels),
  // with the picture of their icon.
  struct Gain {
    std::string text, icon;
  };
  std::vector<Gain> gains() {
    std::vector<Gain> out;
    for (const auto& child : farm->children()) {
      if (child->zOrder() != 10) continue;
      Gain g;
      for (const auto& part : child->children()) {
        if (auto* label = dynamic_cast<eng::TextLabel*>(part.get())) {
          if (part->zOrder() == 1) g.text = label->string();
        } else {
          nlohmann::json j;
          part->describe(j);
          if (j.contains("frame")) g.icon = j["frame"].get<std::string>();
          else if (j.contains("image")) g.icon = j["image"].get<std::string>();
        }
      }
      if (!g.text.empty()) out.push_back(g);
    }
    return out;
  }
};
