#include "engine/TextLabel.h"

#include <nlohmann/json.hpp>

#include "engine/Director.h"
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

void TextLabel::render() {
  float scale = Director::shared().contentScaleFactor();
  // Only the head that layout draws is copied into the request (the text may be runaway long).
  text::TextRequest req{std::string(text::capped(text_)), font_, size_, box_, hAlign_, vAlign_, scale};
  fnd::RefPtr<Texture> tex;
  if (auto img = text::render(req)) tex = Texture::create(std::move(*img), scale);
  setTexture(tex.get());
  if (tex) {
    Size cs = tex->contentSize();
    Size content = box_.width > 0 ? Size{box_.width, box_.height > 0 ? box_.height : cs.height} : cs;
    setTextureRect(Rect({0, 0}, cs), false, content);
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
}

}  // namespace eng
