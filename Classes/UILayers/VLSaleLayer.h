#pragma once
// VLSaleLayer: timed sales. Its class operations are the sale rules over the "Sales" table: they
// take the newest row into the player record as a SaleRecord (UserData::saleInfo, at most one),
// tell whether it runs, drop it once it is over and tell whether a sale of a kind holds; every
// time is compared with the game-local now. An instance is the sale popup over the farm (or the
// roulette hub): the items on sale, the end date, a live countdown, and a button to the jewel shop
// (jewel packs) or the market (market items).
//
// A SaleRecord: {"updated_at" date, "finish" date = updated_at + sale_hour hours, "sale_type",
// "sale_percentage" (tenths of a percent), "sale_id1".."sale_id3"}.
//
// Main thread only.

#include <string>

#include "UILayers/VLUILayer.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Date.h"
#include "foundation/Value.h"

enum class SaleType : int { JewelPacks = 1, MarketItems = 2, PeriodOnly = 3 };

class VLSaleLayer : public VLUILayer {
 public:
  // --- the sale rules ---
  // A sale runs now: the first record's period holds the local now (bounds included).
  static bool isExistSale();
  // Takes the table's rows into the record (newest first) and answers whether a newly taken sale
  // runs now.
  static bool isNewSale();
  // Drops the records that finished before the local now.
  static void checkValidation();
  // A record of that kind is held and the last taken row has started.
  static bool checkSaleType(int kind);
  // The same rules at a given local now (tests).
  static bool isExistSale(fnd::Date localNow);
  static bool isNewSale(fnd::Date localNow);
  static void checkValidation(fnd::Date localNow);
  static bool checkSaleType(int kind, fnd::Date localNow);
  static fnd::Date localNow();

  // A price during a market-item sale: "sale_percentage" / 10 whole percent off, the rate and the
  // product in single precision, truncated (a 20 % sale makes 100 coins 79). A percentage outside
  // 0..100 is held to it, so no price goes below zero.
  static float saleRate(int salePercentage);
  static int salePrice(int cost, int salePercentage);

  // --- the popup ---
  static constexpr float kTickSeconds = 1.0f;
  static fnd::RefPtr<VLSaleLayer> layerWithLayer(VLUILayer* opener);
  bool initWithLayer(VLUILayer* opener) override;

  void quitLayer();
  void gotoJewelShop();
  void gotoMarket();
  // One second of the countdown; it stops at 0:0:0 and never moves from below it.
  void updateTimeLabel();
  // "%d%%\noff !" on the pulsing discount badge (jewel packs; market items with the text 5 points right).
  fnd::RefPtr<eng::Sprite> genRateIconJ(int percent);
  fnd::RefPtr<eng::Sprite> genRateIconM(int percent);
  void discountAction(eng::Node* node);
  void onExit() override;

  int hours() const { return hours_; }
  int minutes() const { return minutes_; }
  int seconds() const { return seconds_; }
  eng::TextLabel* timeLabel() const { return timeLabel_.get(); }
  // The panels of the items on sale (up to three) and the container, for tests.
  eng::Node* container() const { return container_.get(); }
  // The sale price shown on the market item panel i (0..2), or -1.
  int shownPrice(int i) const { return i >= 0 && i < 3 ? prices_[i] : -1; }
  const char* kindName() const override { return "VLSaleLayer"; }

 private:
  fnd::RefPtr<eng::Sprite> rateIcon(int percent, float textOffset);
  void buildJewelPanels(const fnd::Value& record, int badge);
  void buildMarketPanels(const fnd::Value& record, int percentage, int badge);
  std::string countdownText() const;
  fnd::RefPtr<eng::Node> container_;
  fnd::RefPtr<eng::TextLabel> timeLabel_;
  int hours_ = 0, minutes_ = 0, seconds_ = 0;
  int prices_[3] = {-1, -1, -1};
};
