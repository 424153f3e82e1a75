#pragma once
// VLLotteryDraw: the lottery behind the decoration roulettes. It holds a box in which every prize
// stands as many times as its weight, picks slots of it at random (with replacement) for a single
// draw or a five-draw, puts each prize into the warehouse, takes the jewels, reports the spending,
// saves the record and refreshes the market lists so the prizes show up there as stock.
//
// Two boxes: the premium box fixed here (1008, 1009, 416, 813, 424 weighted 1:2:3:3:3), used
// without a series, and the box of a limited series (a SeriesBoxRecord held in
// UserData::decoInfomation), whose draw counts and completion the draws update in place.
//
// A draw sells nothing, and takes no jewels, when the box is empty or the balance falls short of
// the price; it then answers 0 (single) or no prizes (five). Picks come from the one random
// service, which this never seeds.
//
// A lottery lives for one purchase: made when the player confirms, drawn once, dropped. Main
// thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "foundation/Value.h"

class VLLotteryDraw : public eng::Node {
 public:
  static constexpr int kPremiumSinglePrice = 50, kPremiumFivePrice = 200;
  static constexpr int kSeriesFirstPrice = 10, kSeriesSinglePrice = 30, kSeriesFivePrice = 120;
  // Reports of the spending (PurchaseEventId).
  static constexpr int kPremiumSingleReport = 1912, kPremiumFiveReport = 817;
  static constexpr int kSeriesFirstReport = 1910, kSeriesSingleReport = 1911, kSeriesFiveReport = 815;
  // How often the first prize of a series five-draw is picked again while it is not of rarity 1,
  // before the pick is made among the rare slots alone.
  static constexpr int kMaxRareRepicks = 100;

  // A lottery of the series box `data` (a SeriesBoxRecord inside the player record, which must
  // stay in place while the lottery lives), or of the premium box for null.
  static fnd::RefPtr<VLLotteryDraw> lotteryWithData(fnd::Value* data);
  bool initWithData(fnd::Value* data);
  // The premium prizes in the box's order.
  static std::vector<int> isPremiumSeeds();

  // The prices of a single and a five-draw from a series box (null: the premium box).
  static int singlePrice(const fnd::Value* data);
  static int fivePrice(const fnd::Value* data);

  // One draw: the prize's market item id, or 0 when nothing was sold.
  int drawOneItem();
  // Five draws: the prizes in draw order, or none when nothing was sold.
  std::vector<int> drawFiveItems();

  const std::vector<int>& itemSeeds() const { return _itemSeeds; }
  const std::vector<int>& itemBox() const { return _itemBox; }
  int itemCount() const { return _itemCount; }
  bool isPremium() const { return _data == nullptr; }
  const char* kindName() const override { return "VLLotteryDraw"; }

 private:
  void setupSeeds();
  void setupLotteryBox();
  // A slot of the box, uniform over its entries.
  int pickSlot();
  // The first prize of a series five-draw: one of rarity 1.
  int pickRarePrize();
  bool isRare(int itemId) const;
  // The drawn item's counters in the series box ("count", and "completed" for a first draw).
  void plusCompleteCount(int itemId);
  void wareHouseCallBack(int itemId);
  // Whether the box can be drawn from at that price (logged when not).
  bool canSell(int price, const char* what) const;
  // Takes the jewels, reports them, saves and refreshes the market lists.
  void settle(int price, const char* event, int report);

  fnd::Value* _data = nullptr;
  std::vector<int> _itemSeeds;
  std::vector<int> _itemBox;
  int _itemCount = 0;
};
