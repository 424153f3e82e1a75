#pragma once
// The vocabulary of the farm map: what stands on a cell (`TileState`, the GID of a tile record and
// the value of its anchor cell in the "hatake" layer) and what a touch on the farm does
// (`ActionMode`, User.actionMode).

#include <cstdint>

enum class TileState : int32_t {
  Empty = 0,
  CoverCell1 = 1,  // other cell of a 2 x 2 object whose anchor is (x + 1, y + 1)
  CoverCell2 = 2,  // anchor (x + 1, y)
  CoverCell3 = 3,  // anchor (x, y + 1)
  Cleared = 4,
  Planted = 5,
  Growing1 = 6,
  Growing2 = 7,
  Grown = 8,
  Plowed = 9,
  Decoration = 10,
  Reserved = 11,
  Withered = 12,
  AnimatedDecoration = 13,
  Road = 14,
  CropsGrowing1 = 15,
  CropsGrowing2 = 16,
  CropsReady = 17,
  BigMushroomActive1 = 18,
  BigMushroomActive2 = 19,
  BigMushroomActive3 = 20,
  BigMushroomIdle = 21,
  CharacterDecoration = 22,
  ExpansionBlock = 23,
  Market = 24,
  Mushroom = 25,
  MarketPath = 26,
};

constexpr int32_t toInt(TileState s) { return static_cast<int32_t>(s); }

// Stages of a tile's life, on the plain GID a record or a "hatake" cell holds.
constexpr bool isPlant(int32_t g) { return g >= toInt(TileState::Planted) && g <= toInt(TileState::Growing2); }
// A grown plant whose crops have not ripened yet.
constexpr bool isRipening(int32_t g) {
  return g == toInt(TileState::Grown) || g == toInt(TileState::CropsGrowing1) || g == toInt(TileState::CropsGrowing2);
}
constexpr bool isBigMushroom(int32_t g) {
  return g >= toInt(TileState::BigMushroomActive1) && g <= toInt(TileState::BigMushroomIdle);
}
// A placed decoration, still or animated.
constexpr bool isDecoration(int32_t g) {
  return g == toInt(TileState::Decoration) || g == toInt(TileState::AnimatedDecoration);
}
constexpr bool isPlant(TileState s) { return isPlant(toInt(s)); }
constexpr bool isRipening(TileState s) { return isRipening(toInt(s)); }
constexpr bool isBigMushroom(TileState s) { return isBigMushroom(toInt(s)); }
constexpr bool isDecoration(TileState s) { return isDecoration(toInt(s)); }

enum class ActionMode : int32_t {
  Normal = 0,
  Plant = 4,
  Move = 32,
  PlaceDecoration = 128,
  PlaceAnimatedDecoration = 256,
  PlaceRoad = 512,
  PlantBigMushroom = 4096,
  PlaceCharacter = 8192,
  PlaceSdType15 = 16384,
};

constexpr int32_t toInt(ActionMode m) { return static_cast<int32_t>(m); }

// Whether a mode places something new on the map (a seed, a decoration, a road, a character ...),
// as opposed to normal play and moving what stands there.
constexpr bool isPlacementMode(int32_t mode) {
  switch (mode) {
    case toInt(ActionMode::Plant):
    case toInt(ActionMode::PlaceDecoration):
    case toInt(ActionMode::PlaceAnimatedDecoration):
    case toInt(ActionMode::PlaceRoad):
    case toInt(ActionMode::PlantBigMushroom):
    case toInt(ActionMode::PlaceCharacter):
    case toInt(ActionMode::PlaceSdType15):
      return true;
    default:
      return false;
  }
}

// Route costs the map writes into the path finder.
namespace RouteCost {
constexpr uint16_t Road = 1;  // roads and market paths
constexpr uint16_t Carpet = 30;
constexpr uint16_t Ground = 50;
constexpr uint16_t FreeLand = 500;
constexpr uint16_t Blocked = 9999;
}  // namespace RouteCost
