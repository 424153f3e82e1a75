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

  // Keeps the text inside a box of `box` points from now on (through every later setString): the
  // label becomes that box, aligned as its anchor point places it (left, centre or right; bottom,
  // centre or top), and its text is drawn at the largest size from fontSize() down to
  // `minFontSize` at which it fits, word-wrapped where the box is tall enough for more lines.
  // A box height of 0 allows any number of lines. A minimum of 0 stands for
  // kFitFloorShare of the font size. The label's copies drawn behind it (children showing the
  // same text, as a border or a shadow) follow its box and size, also through a later
  // setFontSize.
  void fitInto(Size box, float minFontSize = 0);
  static constexpr float kFitFloorShare = 0.6f;
  // The size the text is drawn at: fontSize(), or less where fitInto shrank it.
  float drawnFontSize() const { return drawnSize_; }
  // Whether the text does not fit its box (cut at its edges, or a word broken between characters).
  bool textCut() const { return cut_; }
  // The rectangle the drawn glyphs cover, in the label's own points (origin bottom left); empty
  // when nothing shows.
  Rect inkBounds() const { return ink_; }

  const char* kindName() const override { return "Label"; }
  void describe(nlohmann::json& out) const override;
  std::optional<Rect> drawnBounds() const override;

 protected:
  // For kinds built on a label: set everything, then render once.
  TextLabel() = default;
  void setUp(std::string text, Size dimensions, HAlign hAlign, VAlign vAlign, std::string font, float size);

 private:
  void render();
  // The fitted label's copies drawn behind it take its box, alignment and drawn size.
  void keepCopiesInStep();
  // The size fitInto's box lets the text have (fontSize() without a fit box).
  float fittedSize() const;

  std::string text_, font_;
  float size_ = 12;
  float drawnSize_ = 12;
  Size fitBox_;
  float fitFloor_ = 0;
  bool fitting_ = false;
  bool cut_ = false;
  Rect ink_;
  Size box_;
  HAlign hAlign_ = HAlign::Center;
  VAlign vAlign_ = VAlign::Top;
};

}  // namespace eng
