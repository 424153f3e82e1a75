// The first market discovered by a tap on its fog, on a real farm: the market's guests appear and
// the heroine stands on the farm (character 500 OnFarm), in the record and in the save.
#include "support/FarmTouchFixture.h"

#include "Data/TileData.h"
#include "User.h"

namespace {

class FarmMarketDiscovery : public FarmTouchFixture {};

TEST_F(FarmMarketDiscovery, TheFirstDiscoveryPutsCharacter500OnTheFarm) {
  mapU().removeExpandableBlock({34, 28});
  ASSERT_TRUE(mapU().tileDataByTilePosition({28, 28}));
  tap({28, 28});
  EXPECT_EQ(data().discoveredMarket().size(), 1u);
  auto state = [&](const char* id) { return data().charaUnlockStatus().get(fnd::Value(id)).intValue(); };
  EXPECT_EQ(state("500"), 3);
  EXPECT_EQ(state("501"), 1);
  // The discovery saved the record with the heroine on the farm.
  fnd::RefPtr<UserData> saved = user->loadSettingsFromFile(User::savePathForSlot(user->saveSlot()));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->discoveredMarket().size(), 1u);
  EXPECT_EQ(saved->charaUnlockStatus().get(fnd::Value("500")).intValue(), 3);
  // The market's story and the quests it completes change nothing of it.
  advance(2);
  EXPECT_EQ(state("500"), 3);
}

}  // namespace
