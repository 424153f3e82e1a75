// Data tables come enciphered from the static-content host and the package: the bytes go through
// decryption, the property-list reader, the table loader (package copy and promoted download),
// the id caches, the payout bounds of the refreshed tables and the player's table lookups. Every table here is the fuzzer's input, as is or
// enciphered so that the reader behind the cipher sees it.
#include <cstddef>
#include <cstdint>

#include "Data/DataAdditions.h"
#include "EncipheredInput.h"
#include "FuzzSupport.h"
#include "GameContext.h"
#include "TablePayoutBounds.h"
#include "User.h"
#include "VLPlistClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  if (size == 0) return 0;
  const auto& dir = fuzzsupport::scratch();
  const std::vector<uint8_t> table = fuzzsupport::encipheredWhenOdd(data, size);
  // The payout bounds every refreshed table is held to, over whatever the rows hold.
  if (auto rows = convertEncryptedNSDataToNSArray(table, fuzzsupport::kCipherKey))
    for (const tables::TableBounds& t : tables::payoutBounds()) (void)tables::payoutBeyondBounds(t.table, *rows);

  for (const char* name : {"MarketSdMirel", "FoodMirel", "XpLvMirel", "HeartsMirel", "Chara", "ExpansionPrice",
                           "ExpansionHeart", "Shrooms", "Satchel", "PlistVersion"})
    fuzzsupport::write(dir / "package" / (std::string(name) + ((data[0] & 2) ? ".plist" : ".dat")), table);
  // A refreshed table as a promoted download.
  fuzzsupport::write(dir / "documents" / "plist" / "Invitation.dat", table);

  VLPlistClass::Options options;
  options.packageDir = dir / "package";
  options.documentsDir = dir / "documents";
  options.temporaryDir = dir / "tmp";
  options.cipherKey = fnd::Secret(fuzzsupport::kCipherKey);
  VLPlistClass store(options);
  for (int id : {0, 1, 2, 100, -1}) {
    (void)store.getMarketkeyvalueByID(id, "name_en");
    (void)store.getMarketkeyDictionaryByID(id);
    (void)store.getFoodMirelkeyvalueByID(id, "sales");
    (void)store.getXpDictionaryByID(id);
    (void)store.getLvXpkeyvalueByID(id, "xp");
    (void)store.getJewelkeyvalueByID(id, "jewel");
  }
  (void)store.charaPlistCache();
  (void)store.invitationPlistCache();
  store.resetPlistCashe();

  // The player's lookups over the same tables.
  ScopedGameContext game;
  game.gameContext().plist = &store;
  auto user = User::initForRestart();
  (void)user->expansionCostByDiamond();
  (void)user->expansionCostByHeart();
  (void)user->mushroomPopFrequency();
  (void)user->mushroomSatchel();
  (void)UserData::versionFromRows(store.getPlistArray("PlistVersion"));
  return 0;
}
