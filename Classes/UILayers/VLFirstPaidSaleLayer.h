#pragma once
// VLFirstPaidSaleLayer: the first-purchase offer: the gift item 433's picture, name and description
// with the offer's title and text. Over the farm (layerWithLayer) it has a close button and a way to
// the jewel shop; over the jewel shop (layerWithLayer2) a single OK. The opener adds it.
//
// Main thread only.

#include "UILayers/VLUILayer.h"

class VLFirstPaidSaleLayer : public VLUILayer {
 public:
  static constexpr int kGiftItem = 433;
  static constexpr int kJewelShopZ = 4, kJewelShopTag = 48;

  static fnd::RefPtr<VLFirstPaidSaleLayer> layerWithLayer(VLUILayer* opener);
  static fnd::RefPtr<VLFirstPaidSaleLayer> layerWithLayer2(VLUILayer* opener);
  bool initWithLayer(VLUILayer* opener) override;
  bool initWithLayer2(VLUILayer* opener);

  void quitLayer();
  void gotoJewelShop();
  // Closes the offer and opens the market (no button leads here).
  void gotoMarket();
  bool isShopVariant() const { return shopVariant_; }
  const char* kindName() const override { return "VLFirstPaidSaleLayer"; }

 private:
  // The gift's picture and name, placed about the points given, and its description kept in its
  // box.
  void addGift(eng::Node* parent, eng::Vec2 picture, eng::Vec2 name, eng::Rect description);
  std::string giftName_;
  bool shopVariant_ = false;
};
