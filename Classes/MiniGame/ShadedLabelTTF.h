#pragma once
// ShadedLabelTTF: text labels with a drop shadow one point to the right and one point down. The
// shadow is a copy of the text as it was made, so a caller that changes a number makes a new
// label rather than changing the text of the old one.

#include <string>

#include "engine/Geometry.h"
#include "engine/TextLabel.h"

class ShadedLabelTTF {
 public:
  ShadedLabelTTF() = delete;
  static constexpr int kShadowZ = -1;

  static fnd::RefPtr<eng::TextLabel> shadedlabelShadedWithString(const std::string& text, const std::string& fontName,
                                                                 float fontSize, eng::Color3B shadeColor);
  // The same in a box of `dimensions` points, left-aligned.
  static fnd::RefPtr<eng::TextLabel> shadedlabelShadedWithString(const std::string& text, const std::string& fontName,
                                                                 eng::Size dimensions, float fontSize,
                                                                 eng::Color3B shadeColor);

 private:
  static void addShade(eng::TextLabel* label, eng::Color3B shadeColor);
};
