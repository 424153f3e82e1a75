#pragma once
// Draws one picture of the art manifest: an SVG template from resources/art/templates, filled in
// with the picture's size and palette and rasterised by librsvg and cairo, with colour emoji
// glyphs (Noto Color Emoji, loaded through FreeType) composed over it, and a second template on
// top when the entry names one.

#include <array>
#include <map>
#include <memory>
#include <vector>
#include <optional>
#include <string>

#include "Image.h"
#include "ResBuild.h"

namespace resbuild {

// Debian's Noto Color Emoji (fonts-noto-color-emoji), unless a manifest names another.
inline constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Where the entry's glyphs are drawn in a w x h picture, as [x, y, w, h] (y down, pixels): each
// glyph's own box, else the glyph box of the entry's template in `templates` (the "templates"
// object of templates.json), narrowed to the centred square a glyph of an emoji's shape fills.
// A picture without glyphs has none. Layout checks use it to keep text off a picture's drawing.
std::vector<std::array<double, 4>> glyphBoxes(const Json& entry, const Json& templates, int w, int h);
// Where the entry's drawing lies: its glyph boxes, and the "figure_box" of each of its templates
// (base and "over") that draws a figure of its own (a carriage, a bridge) rather than a ground
// for glyphs, in the same form as a glyph_box.
std::vector<std::array<double, 4>> drawingBoxes(const Json& entry, const Json& templates, int w, int h);

class Painter {
 public:
  // artDir is resources/art: it holds palette.json, templates.json and templates/*.svg.
  static std::unique_ptr<Painter> open(const fs::path& artDir, const fs::path& emojiFont);
  ~Painter();

  // The SVG text of a template filled in for the entry, or nothing (logged) when it cannot be:
  // an unknown template, palette or variable.
  std::optional<std::string> expand(const std::string& templ, const Json& entry, int w, int h) const;
  // Everything the entry's pixels depend on, as one text: the expanded templates and the glyphs.
  std::optional<std::string> recipe(const Json& entry, int w, int h) const;
  // The entry drawn into a w x h image; nothing (logged) on any fault.
  std::optional<Image> draw(const Json& entry, int w, int h) const;
  bool knowsTemplate(const std::string& name) const { return templates_.count(name) > 0; }

 private:
  Painter() = default;
  struct Template {
    std::string svg;
    Json glyphBox = Json::array({0, 0, 1, 1});  // where a glyph goes unless it says (see readBox)
  };
  struct Face;
  bool drawGlyph(void* cairo, const Json& glyph, const Template* base, int w, int h, const std::string& where) const;
  std::map<std::string, Template> templates_;
  std::map<std::string, std::string> colours_;                       // global colours by name
  std::map<std::string, std::map<std::string, std::string>> swatches_;  // swatch -> role -> colour
  std::map<std::string, double> numbers_;                            // global numbers (the outline weight)
  std::unique_ptr<Face> face_;
};

}  // namespace resbuild
