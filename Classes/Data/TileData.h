#pragma once
// TileData: the saved record of one thing placed on a farm map (a field with its crop, a
// decoration, a character, a market piece, an expansion block, a mushroom). It holds data only:
// the state code of the anchor cell, the item, its footprint, its anchor position, level, mirror
// flag and the due dates and lengths of its two timers. The farm keeps the records in
// UserData.Tiles under tileKey(x, y).

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Codable.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Ref.h"
#include "foundation/Value.h"

// Footprint code of a tile record (`size`).
enum class TileSize : int32_t {
  OneByOne = 11,  // the anchor cell only
  TwoByTwo = 22,  // the anchor and the three cells up and left of it
};

// The value of UserData.charaUnlockStatus["%d"] for a character; no entry means not met yet.
enum class CharaUnlockState : int32_t {
  Appeared = 1,  // known but locked
  Unlocked = 2,  // owned and placeable, not on the farm
  OnFarm = 3,    // placed as a character decoration
};

class TileData : public fnd::Codable {
 public:
  static constexpr int32_t kMapWidthInCells = 80;

  // The key of a record in UserData.Tiles: the decimal text of the anchor's tile tag x + 80 y.
  static std::string tileKey(int32_t x, int32_t y);
  static int32_t tileTag(int32_t x, int32_t y) { return x + y * kMapWidthInCells; }

  // A new record (init): size 11, everything else 0, NO or none.
  TileData() = default;
  // A copy for moving a thing (initWithTileData): the scratch point and ifFromGrowBack start clear.
  static fnd::RefPtr<TileData> initWithTileData(const TileData& other);
  // A record from a keyed archive: each archived member takes its key's value, or 0, none or NO.
  static fnd::RefPtr<TileData> initWithCoder(fnd::KeyedUnarchiver& coder);
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  std::string className() const override { return "TileData"; }
  // Equal when every archived member is.
  bool isEqual(const fnd::Codable& other) const override;

  // Registers the class with the keyed-archive reader (idempotent).
  static void registerClass();

  int32_t GID() const { return GID_; }
  void setGID(int32_t v) { GID_ = v; }
  int32_t TimeLeft() const { return TimeLeft_; }
  void setTimeLeft(int32_t v) { TimeLeft_ = v; }
  const std::optional<fnd::Date>& Time() const { return Time_; }
  void setTime(std::optional<fnd::Date> v) { Time_ = v; }
  int32_t x() const { return x_; }
  void setX(int32_t v) { x_ = v; }
  int32_t y() const { return y_; }
  void setY(int32_t v) { y_ = v; }
  int32_t level() const { return level_; }
  void setLevel(int32_t v) { level_ = v; }
  int32_t TimeLeftCrops() const { return TimeLeftCrops_; }
  void setTimeLeftCrops(int32_t v) { TimeLeftCrops_ = v; }
  const std::optional<fnd::Date>& TimeCrops() const { return TimeCrops_; }
  void setTimeCrops(std::optional<fnd::Date> v) { TimeCrops_ = v; }
  fnd::Point tmpPoint() const { return tmpPoint_; }
  void setTmpPoint(fnd::Point v) { tmpPoint_ = v; }
  bool ifFromGrowBack() const { return ifFromGrowBack_; }
  void setIfFromGrowBack(bool v) { ifFromGrowBack_ = v; }
  int32_t ID() const { return ID_; }
  void setID(int32_t v) { ID_ = v; }
  bool flip() const { return flip_; }
  void setFlip(bool v) { flip_ = v; }
  int32_t size() const { return size_; }
  void setSize(int32_t v) { size_ = v; }

 private:
  int32_t GID_ = 0;
  int32_t TimeLeft_ = 0;
  std::optional<fnd::Date> Time_;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t level_ = 0;
  int32_t TimeLeftCrops_ = 0;
  std::optional<fnd::Date> TimeCrops_;
  fnd::Point tmpPoint_{};
  bool ifFromGrowBack_ = false;
  int32_t ID_ = 0;
  bool flip_ = false;
  int32_t size_ = static_cast<int32_t>(TileSize::OneByOne);
};
