// Data tables come enciphered from the static-content host and the package: the bytes go through
// decryption, the property-list reader, the table loader (package copy and promoted download),
// the id caches and the player's table lookups. Every table here is the fuzzer's input, as is or
// enciphered so that the reader behind the cipher sees it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Data/DataAdditions.h"
#include "FuzzSupport.h"
#include "User.h"
#include "VLPlistClass.h"
#include "crypto/Cipher.h"

namespace {
const char* kKey = "0123456789abcdefghijklmn";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  if (size == 0) return 0;
  const auto& dir = fuzzsupport::scratch();
  std::span<const uint8_t> rest(data + 1, size - 1);
  std::vector<uint8_t> table(rest.begin(), rest.end());
  if (data[0] & 1) {
    if (auto sealed = cry::AES128EncryptWithKey(rest, kKey)) table = *sealed;
  }
  (void)convertEncryptedNSDataToNSArray(table, kKey);

  for (const char* name : {"MarketSdMirel", "FoodMirel", "XpLvMirel", "HeartsMirel", "Chara", "ExpansionPrice",
                           "ExpansionHeart", "Shrooms", "Satchel", "PlistVersion"})
    fuzzsupport::write(dir / "package" / (std::string(name) + ((data[0] & 2) ? ".plist" : ".dat")), table);
  // A refreshed table as a promoted download.
  fuzzsupport::write(dir / "documents" / "plist" / "Invitation.dat", table);

  VLPlistClass::Options options;
  options.packageDir = dir / "package";
  options.documentsDir = dir / "documents";
  options.temporaryDir = dir / "tmp";
  options.cipherKey = fnd::Secret(kKey);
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
  DataTableSource::setShared(&store);
  auto user = User::initForRestart();
  (void)user->expansionCostByDiamond();
  (void)user->expansionCostByHeart();
  (void)user->mushroomPopFrequency();
  (void)user->mushroomSatchel();
  (void)UserData::versionFromRows(store.getPlistArray("PlistVersion"));
  DataTableSource::setShared(nullptr);
  return 0;
}
