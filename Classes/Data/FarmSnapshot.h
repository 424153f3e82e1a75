#pragma once
// FarmSnapshot: the player's farm as the game server stores it and as other players' devices
// show it on a visit. A keyed archive whose root object, encoded without a key, is the dictionary
// {"tiles": tile key -> TileData, "animationdeco": flying decorations (item ids as text),
//  "appversion": the application's version text}.
//
// A downloaded snapshot comes from another player's device: the reader accepts only the classes
// a snapshot holds (dictionaries, arrays, texts, numbers, dates and tile records) and checks the
// shape of each entry.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Data/UserData.h"
#include "foundation/Value.h"

struct FarmSnapshot {
  fnd::Dict tiles;
  fnd::Array animationdeco;
  std::optional<std::string> appversion;  // older clients send none; it selects expansion level 1
  // False only for a read archive whose root has no "tiles" at all, which is no farm; an empty
  // "tiles" is a farm with nothing on it. What this program writes always has them.
  bool hasTiles = true;

  // The snapshot of the player's own farm.
  static FarmSnapshot fromRecord(const UserData& status, std::string_view appVersion);
  // The same with the application's version setting ("bundle_version").
  static FarmSnapshot fromRecord(const UserData& status);
  // The archive bytes that the farm upload sends.
  std::vector<uint8_t> archive() const;
  // A snapshot from downloaded archive bytes; nothing (with the reason) when they are not one.
  static std::optional<FarmSnapshot> read(std::span<const uint8_t> bytes, std::string* error = nullptr);

  // The dictionary of the archive's root.
  fnd::Value toValue() const;
};
