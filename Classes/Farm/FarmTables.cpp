#include "Farm/FarmTables.h"

FarmTables::FarmTables(DataTableSource* source) {
  if (source) {
    market_ = source->getPlistArray("MarketSdMirel");
    chara_ = source->getPlistArray("CharaMirel");
  }
  index();
}

FarmTables::FarmTables(fnd::Array marketRows, fnd::Array charaRows)
    : market_(std::move(marketRows)), chara_(std::move(charaRows)) {
  index();
}

void FarmTables::index() {
  for (size_t i = 0; i < market_.size(); ++i) byId_.try_emplace(market_[i].get("id").intValue(), i);
  for (size_t i = 0; i < chara_.size(); ++i) charaById_.try_emplace(chara_[i].get("id").intValue(), i);
}

const fnd::Value& FarmTables::item(int id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? fnd::Value::null() : market_[it->second];
}

std::string FarmTables::charaSpriteFile(int id) const {
  auto it = charaById_.find(id);
  return it == charaById_.end() ? std::string() : chara_[it->second].get("chara_sprite_file").stringValue();
}
