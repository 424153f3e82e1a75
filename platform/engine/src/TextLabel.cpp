#include "engine/TextLabel.h"

#include <nlohmann/json.hpp>

#include "engine/Director.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace eng {

fnd::RefPtr<TextLabel> TextLabel::create(std::string text, std::string font, float size) {
  fnd::RefPtr<TextLabel> l(new TextLabel());
  l->setUp(std::move(text), {}, HAlign::Center, VAlign::Top, std::move(font), size);
  return l;
}

fnd::RefPtr<TextLabel> TextLabel::create(std::string text, Size box, HAlign h, VAlign v, std::string font, float size) {
  fnd::RefPtr<TextLabel> l(new TextLabel());
  l->setUp(std::move(text), box, h, v, std::move(font), size);
  return l;
}

void TextLabel::setUp(std::string text, Size box, HAlign h, VAlign v, std::string font, float size) {
  text_ = std::move(text);
  font_ = std::move(font);
  size_ = size;
  box_ = box;
  hAlign_ = h;
  vAlign_ = v;
  render();
}

void TextLabel::setString(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  render();
}

size_t TextLabel::length() const { return fnd::str::utf16Length(text_); }

void TextLabel::setFontName(std::string font) {
  if (font == font_) return;
  font_ = std::move(font);
  render();
}
void TextLabel::setFontSize(float size) {
  if (size == size_) return;
  size_ = size;
  render();
  if (fitting_) keepCopiesInStep();
}
void TextLabel::setDimensions(Size box) {
  if (box == box_) return;
  box_ = box;
  render();
}
void TextLabel::setHorizontalAlignment(HAlign a) {
  if (a == hAlign_) return;
  hAlign_ = a;
  render();
}
void TextLabel::setVerticalAlignment(VAlign a) {
  if (a == vAlign_) return;
  vAlign_ = a;
  render();
}

void TextLabel::fitInto(Size box, float minFontSize) {
  const Vec2 a = anchorPoint();
  hAlign_ = a.x < 0.25f ? HAlign::Left : a.x > 0.75f ? HAlign::Right : HAlign::Center;
  vAlign_ = a.y < 0.25f ? VAlign::Bottom : a.y > 0.75f ? VAlign::Top : VAlign::Center;
  box_ = box;
  fitBox_ = box;
  fitFloor_ = minFontSize;
  fitting_ = box.width > 0;
  render();
  keepCopiesInStep();
}

void TextLabel::keepCopiesInStep() {
  for (const auto& child : children()) {
    auto* copy = dynamic_cast<TextLabel*>(child.get());
    if (!copy || copy->string() != text_) continue;
    copy->hAlign_ = hAlign_;
    copy->vAlign_ = vAlign_;
    copy->box_ = box_;
    copy->size_ = drawnSize_;
    copy->render();
  }
}

float TextLabel::fittedSize() const {
  if (!fitting_) return size_;
  const float floor = std::min(size_, fitFloor_ > 0 ? fitFloor_ : size_ * kFitFloorShare);
  const float scale = Director::shared().contentScaleFactor();
  text::TextRequest req{std::string(text::capped(text_)), font_, size_, fitBox_, hAlign_, vAlign_, scale};
  // Half points from the set size down: few steps, and every step a size the eye can tell apart.
  constexpr float kStep = 0.5f;
  for (float s = size_; s > floor; s -= kStep) {
    req.fontSize = s;
    if (!text::extent(req).cut) return s;
  }
  return floor;
}

void TextLabel::render() {
  float scale = Director::shared().contentScaleFactor();
  drawnSize_ = fittedSize();
  // Only the head that layout draws is copied into the request (the text may be runaway long).
  text::TextRequest req{std::string(text::capped(text_)), font_, drawnSize_, box_, hAlign_, vAlign_, scale};
  // One layout draws the text and tells whether the box cuts it.
  fnd::RefPtr<Texture> tex;
  Rect inkPixels;
  text::TextExtent extent;
  if (auto img = text::render(req, &inkPixels, &extent)) tex = Texture::create(std::move(*img), scale);
  cut_ = !text_.empty() && extent.cut;
  if (cut_ && fitting_)
    fnd::logWarning("text", "\"", std::string(text::capped(text_)).substr(0, 40), "\" does not fit its ", fitBox_.width,
                    " x ", fitBox_.height, " box even at ", drawnSize_, " pt");
  setTexture(tex.get());
  ink_ = Rect();
  if (tex) {
    Size cs = tex->contentSize();
    Size content = box_.width > 0 ? Size{box_.width, box_.height > 0 ? box_.height : cs.height} : cs;
    setTextureRect(Rect({0, 0}, cs), false, content);
    // Image pixels run from the top; the label's points from the bottom of its content.
    if (inkPixels.size.width > 0)
      ink_ = Rect(inkPixels.minX() / scale, content.height - inkPixels.maxY() / scale, inkPixels.size.width / scale,
                  inkPixels.size.height / scale);
  } else {
    setTextureRect(Rect(), false, box_);
  }
}

void TextLabel::describe(nlohmann::json& out) const {
  Sprite::describe(out);
  out.erase("image");
  out["text"] = text_;
  out["font"] = font_;
  out["fontSize"] = size_;
  if (drawnSize_ != size_) out["drawnFontSize"] = drawnSize_;
  if (cut_) out["cut"] = true;
}

std::optional<Rect> TextLabel::drawnBounds() const {
  if (ink_.size.width <= 0) return std::nullopt;
  return ink_;
}

}  // namespace eng
