#pragma once
// VLBeanSaleLayer: bean sales. Its class operations are the rules on the player's BeanSaleRecord
// (UserData::beanSaleInfo, at most one), taken from a "BeanSales" row: a sale raises for a while
// the chance that cross-breeding yields chosen beans. An instance is the popup of a type-1 sale
// (three beans with their raised chances) over the cross-breeding screen; VLBeanXSaleLayer shows a
// type-2 sale (one extra bean).
//
// A BeanSaleRecord: {"sale_type" number, "updated_at" and "finish" dates, "sale_percentage" and,
// by type, "sale_id1".."sale_id3" with "pos_id1".."pos_id3" or "sale_idx" with "pos_idx", all as
// decimal text}. Times compare with the game-local now. Main thread only.
#include "UILayers/VLUILayer.h"
#include "foundation/Date.h"
#include "foundation/Value.h"

class VLBeanSaleLayer : public VLUILayer {
 public:
  // --- the rules ---
  // Takes the newest "BeanSales" rows into the record list; YES when the walk passed every row.
  static bool isNewSale();
  // A sale runs now: the first record's period holds the local now.
  static bool isExistSale();
  // Drops ended records, records without a type and records that fail their legality rule.
  static void checkValidation();
  // A sale of the type (1 or 2) is in force: the newest record of that type is legal.
  static bool checkSaleType(int type);
  // The legality rules of the first record.
  static bool checkLegalForBeanSale();
  static bool checkLegalForBeanXSale();
  // The same rules on a given record, and at a given local now (tests).
  static bool checkLegalForBeanSale(const fnd::Value& record);
  static bool checkLegalForBeanXSale(const fnd::Value& record);
  static bool isNewSale(fnd::Date localNow);
  static bool isExistSale(fnd::Date localNow);
  static void checkValidation(fnd::Date localNow);
  static bool checkSaleType(int type, fnd::Date localNow);

  // --- the popup ---
  static constexpr int kCloseTag = 1;
  static fnd::RefPtr<VLBeanSaleLayer> layerWithLayer(VLUILayer* opener);
  bool initWithLayer(VLUILayer* opener) override;
  void quitLayer();
  eng::Node* panel() const { return panel_.get(); }
  const char* kindName() const override { return "VLBeanSaleLayer"; }

 protected:
  // The beans of the sale on the panel.
  virtual void addBeans(const fnd::Value& record);
  // A bean's picture on the panel at (x, y) with its name label below; returns the picture.
  eng::Node* addBean(int id, float x, float y);
  fnd::RefPtr<eng::Node> panel_;
};
