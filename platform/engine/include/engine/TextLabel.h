#pragma once
// Text labels: a sprite showing the text rendered white, tinted by the label's colour. Every change
// of the text renders a NEW texture; whoever holds the old one (a sprite copying the label's
// texture and rectangle, as shadows and pressed buttons do) keeps showing the old text.

#include <string>

#include "engine/Sprite.h"
#include "engine/TextLayout.h"

namespace eng {

class TextLabel : public Sprite {
 public:
  // One line per "\n", as wide as the text.
  static fnd::RefPtr<TextLabel> create(std::string text, std::string font, float size);
  // In a box of `dimensions` points, word-wrapped and aligned; a box height of 0 grows with the text.
  static fnd::RefPtr<TextLabel> create(std::string text, Size dimensions, HAlign hAlign, VAlign vAlign,
                                       std::string font, float size);

  // Renders the text again (into a new texture) when it differs from the current one.
  void setString(std::string text);
  const std::string& string() const { return text_; }
  // Length in UTF-16 code units, the unit the game counts characters in.
  size_t length() const;

  const std::string& fontName() const { return font_; }
  float fontSize() const { return size_; }
  Size dimensions() const { return box_; }
  HAlign horizontalAlignment() const { return hAlign_; }
  VAlign verticalAlignment() const { return vAlign_; }
  void setFontName(std::string font);
  void setFontSize(float size);
  void setDimensions(Size box);
  void setHorizontalAlignment(HAlign a);
  void setVerticalAlignment(VAlign a);

  const char* kindName() const override { return "Label"; }
  void describe(nlohmann::json& out) const override;

 protected:
  // For kinds built on a label: set everything, then render once.
  TextLabel() = default;
  void setUp(std::string text, Size dimensions, HAlign hAlign, VAlign vAlign, std::string font, float size);

 private:
  void render();

  std::string text_, font_;
  float size_ = 12;
  Size box_;
  HAlign hAlign_ = HAlign::Center;
  VAlign vAlign_ = VAlign::Top;
};

}  // namespace eng
