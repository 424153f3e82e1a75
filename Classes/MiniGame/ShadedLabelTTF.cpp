/*
 * Makes text labels that carry their own shadow. Both makers create the label first and then hang
 * a tinted sprite of its texture behind it, so the shadow follows the label when it is moved or
 * scaled.
 */
#include "MiniGame/ShadedLabelTTF.h"

#include "engine/Sprite.h"

// A label that is missing or has no texture is left without a shadow, and the makers return it as
// it is.
void ShadedLabelTTF::addShade(eng::TextLabel* label, eng::Color3B shadeColor) {
  if (!label || !label->texture()) return;
  fnd::RefPtr<eng::Sprite> shade = eng::Sprite::createWithTexture(label->texture(), label->textureRect());
  shade->setColor(shadeColor);
  // With the anchor at the lower left corner, the position is exactly the offset from the label's
  // own corner.
  shade->setAnchorPoint({0, 0});
  shade->setPosition(1, -1);
  label->addChild(shade.get(), kShadowZ);
}

fnd::RefPtr<eng::TextLabel> ShadedLabelTTF::shadedlabelShadedWithString(const std::string& text,
                                                                        const std::string& fontName, float fontSize,
                                                                        eng::Color3B shadeColor) {
  fnd::RefPtr<eng::TextLabel> label = eng::TextLabel::create(text, fontName, fontSize);
  addShade(label.get(), shadeColor);
  return label;
}

fnd::RefPtr<eng::TextLabel> ShadedLabelTTF::shadedlabelShadedWithString(const std::string& text,
                                                                        const std::string& fontName,
                                                                        eng::Size dimensions, float fontSize,
                                                                        eng::Color3B shadeColor) {
  fnd::RefPtr<eng::TextLabel> label =
      eng::TextLabel::create(text, dimensions, eng::HAlign::Left, eng::VAlign::Top, fontName, fontSize);
  addShade(label.get(), shadeColor);
  return label;
}
