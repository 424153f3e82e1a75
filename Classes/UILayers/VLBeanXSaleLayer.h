#pragma once
// VLBeanXSaleLayer: the popup of a type-2 bean sale: the one extra bean ("sale_idx") that
// cross-breeding may yield while the sale runs, over the cross-breeding screen.
#include "UILayers/VLBeanSaleLayer.h"

class VLBeanXSaleLayer : public VLBeanSaleLayer {
 public:
  static fnd::RefPtr<VLBeanXSaleLayer> layerWithLayer(VLUILayer* opener);
  const char* kindName() const override { return "VLBeanXSaleLayer"; }

 protected:
  void addBeans(const fnd::Value& record) override;
};
