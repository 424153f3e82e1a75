#pragma once
// VLUIRouletteLayer: the roulette window the farm's roulette button opens. Three cards in a
// horizontal strip: the limited decoration series in force (0), the premium roulette (1) and the
// running sale (2); under them a banner showing, by turns every nine ticks, the series and the
// sale with their end dates and a live countdown. A card opens the roulette board of the series
// or the premium roulette, or the sale popup, on the farm, and the hub goes.
//
// Its class operations hold the rules of the limited decoration series, used across the game:
// which series runs ("DecoRoulette", its first row, from start to end both included, in game-local
// time), whether it is news to the player, and the series box (SeriesBoxRecord) built from the
// tables once and then kept in UserData::decoInfomation, where the draws update it. Asking which
// series runs also schedules, once per series start, the "deco_limit" reminder 26 to 27 hours
// before the series ends (when the player allows the game's notifications).
//
// A SeriesBoxRecord: {"series_id", "title" (player's language), "purchase" (the discounted first
// single draw was bought), "item_list" [{"id" "%d" position, "item_id" "%04d", "title", "count"}],
// "box_info" (15 weights), "box_size", "completed" (different items drawn; one more than box_size
// once the completion was shown)}.
//
// Main thread only.
#include <array>
#include <string>

#include "Farm/FarmCampaigns.h"
#include "UILayers/AnnouncementBanner.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"
#include "engine/TextLabel.h"
#include "foundation/Date.h"
#include "foundation/Lifetime.h"
#include "foundation/Value.h"

class VLTileBaseClass;

class VLUIRouletteLayer : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  // The id that stands for no series.
  static constexpr int kNoSeries = kNoDecoRouletteSeries;
  static constexpr const char* kReminderTag = "deco_limit";
  static constexpr int kBoxPositions = 15;
  static constexpr eng::Size kCellSize{160, 175};
  static constexpr int kCardCount = 3, kBackgroundTag = 16;
  // Where the hub puts the boards and the sale popup on the farm.
  static constexpr int kBoardZ = 200, kBoardTag = 73, kSaleZ = 10000, kSaleTag = 52, kDialogZ = 999;

  // --- the limited series ---
  // The running series' id, or kNoSeries; `outEnd` and `outStart` (either may be null) receive the
  // series' end and start (UTC) whenever the first row has a start, running or not. Schedules the
  // end reminder once per series start.
  static int validSeriesOfLimitedDecoRoulette(fnd::Date* outEnd, fnd::Date* outStart);
  static int validSeriesOfLimitedDecoRoulette() { return validSeriesOfLimitedDecoRoulette(nullptr, nullptr); }
  // A series runs whose id is not the one the player saw last.
  static bool isUpdatedLimitedDecoRoulette();
  // The series box of that series inside the player record, built on first use (and saved); null
  // when a table is missing. The pointer holds until the record's decoInfomation changes.
  static fnd::Value* dictionaryWithSeries(int seriesId);
  // The box already built for that series, or null (nothing is built).
  static fnd::Value* heldSeriesBox(int seriesId);
  // "roulette_band.png" fading out in 0.5 s, waiting 0.5 s and fading in in 0.5 s, forever.
  static fnd::RefPtr<eng::Sprite> createLimitedBannerWithAction();
  // A label of the text in the player's font, blinking the same way.
  static fnd::RefPtr<eng::TextLabel> createLabelWithAction(const std::string& text, float fontSize);
  // Writes the text along a corner band (turned 45 degrees, in the band's colour, made smaller
  // when it is longer than the band).
  static void putOnBand(eng::Sprite& band, eng::TextLabel& text);
  // Puts the band with its text across a card's top-right corner: anchor (1, 1) at
  // (1.2 x width - inset, 1.2 x height - 25 + rise) of the card, at 0.8, at z on the card.
  static void addCornerBand(eng::Node& card, fnd::RefPtr<eng::Sprite> band, fnd::RefPtr<eng::TextLabel> text,
                            float inset, int z, float rise = 0);
  // An empty 300 x 20 left-aligned "Georgia-Bold" 15 label, fading out and in, 0.4 s each.
  static fnd::RefPtr<eng::TextLabel> createRemainingTimeLabel();
  // "sale_percent_icon.png" scaling to 1.1 and 0.7, 0.5 s each, forever.
  static fnd::RefPtr<eng::Sprite> createFlowerWithAction();

  // --- the hub ---
  static fnd::RefPtr<VLUIRouletteLayer> layerWithLayer(VLUILayer* opener);
  bool initWithLayer(VLUILayer* opener) override;
  ~VLUIRouletteLayer() override;

  VLTileBaseClass* mainFarmScene() const { return mainFarmScene_.get(); }
  void setMainFarmScene(VLTileBaseClass* farm);

  void quitLayer();
  void updateLimitedDecoSeriesDic();
  void updateLayer();
  void updateBannerLabel();
  void infoBannerMoveOut();
  void infoBannerMoveIn();
  void updateInfoBanner();
  void goToLimitedDecoRoulette();
  void goToPremiumRoulette();
  void goToSale();
  void endRouletteBoardLayer();
  void endSaleLayer();

  // --- eng::TableViewDataSource / eng::TableViewDelegate ---
  eng::Size cellSizeForTable(eng::TableView&) override { return kCellSize; }
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  unsigned numberOfCellsInTableView(eng::TableView&) override { return kCardCount; }
  void table(eng::TableView& table, eng::TableViewCell& cellTouched) override;

  // For tests.
  int currentInfoIndex() const { return _spriteInfoBanner ? _spriteInfoBanner->currentInfoIndex() : -1; }
  bool validFlag(int i) const { return _spriteInfoBanner && _spriteInfoBanner->validFlag(i); }
  int heldSeries() const { return heldSeries_; }
  eng::TableView* tableView() const { return tableView_.get(); }
  AnnouncementBanner* infoBanner() const { return _spriteInfoBanner.get(); }
  eng::TextLabel* seriesTitleLabel() const { return _spriteInfoBanner ? _spriteInfoBanner->titleLabel() : nullptr; }
  eng::TextLabel* endDateLabel() const { return _spriteInfoBanner ? _spriteInfoBanner->endDateLabel() : nullptr; }
  eng::TextLabel* remainingTimeLabel() const {
    return _spriteInfoBanner ? _spriteInfoBanner->remainingTimeLabel() : nullptr;
  }
  static int tickCounter();
  static void resetTickCounter();
  const char* kindName() const override { return "VLUIRouletteLayer"; }

 private:
  void buildWindow();
  void fillSeriesCard(eng::Node& frame);
  void fillPremiumCard(eng::Node& frame);
  void fillSaleCard(eng::Node& frame);
  // Opens a board on the farm in the hub's place (null box: the premium board).
  void openBoard(int seriesId);
  void showDialog(const char* key);

  fnd::WeakRef<VLTileBaseClass> mainFarmScene_;
  int heldSeries_ = kNoSeries;  // the series whose box the hub holds
  fnd::RefPtr<AnnouncementBanner> _spriteInfoBanner;
  fnd::RefPtr<eng::Menu> _menu;
  fnd::RefPtr<eng::TableView> tableView_;
};
