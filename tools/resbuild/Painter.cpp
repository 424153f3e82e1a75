#include "Painter.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "foundation/Log.h"

namespace resbuild {

namespace {
constexpr const char* kTag = "resbuild";

std::optional<std::string> readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// A small arithmetic language for the {{ }} holes of a template: numbers, names, + - * / %,
// parentheses and the functions min, max, sin, cos, abs, round. A name alone may also stand for
// a colour, which then fills the hole as text.
class Expr {
 public:
  Expr(const std::string& text, const std::map<std::string, double>& numbers) : s_(text), numbers_(numbers) {}
  std::optional<double> evaluate() {
    auto v = sum();
    skip();
    if (!v || p_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  void skip() {
    while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
  }
  bool eat(char c) {
    skip();
    if (p_ < s_.size() && s_[p_] == c) return ++p_, true;
    return false;
  }
  std::optional<double> sum() {
    auto v = product();
    while (v) {
      if (eat('+')) {
        auto r = product();
        if (!r) return std::nullopt;
        *v += *r;
      } else if (eat('-')) {
        auto r = product();
        if (!r) return std::nullopt;
        *v -= *r;
      } else {
        break;
      }
    }
    return v;
  }
  std::optional<double> product() {
    auto v = unary();
    while (v) {
      char op = 0;
      if (eat('*')) op = '*';
      else if (eat('/')) op = '/';
      else if (eat('%')) op = '%';
      else break;
      auto r = unary();
      if (!r || (op != '*' && *r == 0)) return std::nullopt;
      *v = op == '*' ? *v * *r : op == '/' ? *v / *r : std::fmod(*v, *r);
    }
    return v;
  }
  std::optional<double> unary() {
    if (eat('-')) {
      auto v = unary();
      return v ? std::optional<double>(-*v) : std::nullopt;
    }
    return atom();
  }
  std::optional<double> atom() {
    skip();
    if (eat('(')) {
      auto v = sum();
      return v && eat(')') ? v : std::nullopt;
    }
    if (p_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == '.')) {
      size_t used = 0;
      double v = std::stod(s_.substr(p_), &used);
      p_ += used;
      return v;
    }
    std::string name;
    while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_')) name += s_[p_++];
    if (name.empty()) return std::nullopt;
    if (eat('(')) {
      std::vector<double> args;
      if (!eat(')')) {
        do {
          auto a = sum();
          if (!a) return std::nullopt;
          args.push_back(*a);
        } while (eat(','));
        if (!eat(')')) return std::nullopt;
      }
      if (name == "min" && args.size() == 2) return std::min(args[0], args[1]);
      if (name == "max" && args.size() == 2) return std::max(args[0], args[1]);
      if (name == "sin" && args.size() == 1) return std::sin(args[0] * M_PI / 180);
      if (name == "cos" && args.size() == 1) return std::cos(args[0] * M_PI / 180);
      if (name == "abs" && args.size() == 1) return std::fabs(args[0]);
      if (name == "round" && args.size() == 1) return std::round(args[0]);
      return std::nullopt;
    }
    auto it = numbers_.find(name);
    if (it == numbers_.end()) return std::nullopt;
    return it->second;
  }
  const std::string& s_;
  const std::map<std::string, double>& numbers_;
  size_t p_ = 0;
};

uint32_t codePoint(const std::string& hex) {
  try {
    size_t used = 0;
    unsigned long v = std::stoul(hex, &used, 16);
    return used == hex.size() ? uint32_t(v) : 0;
  } catch (...) {
    return 0;
  }
}

// A box [x, y, w, h] (y down) in pixels of a w x h picture: numbers are fractions of the
// picture's width or height, texts are expressions in w and h.
bool readBox(const Json& j, int w, int h, double out[4]) {
  if (!j.is_array() || j.size() != 4) return false;
  std::map<std::string, double> numbers{{"w", double(w)}, {"h", double(h)}};
  for (size_t i = 0; i < 4; ++i) {
    if (j[i].is_number()) {
      out[i] = j[i].get<double>() * (i % 2 == 0 ? w : h);
    } else if (j[i].is_string()) {
      const std::string text = j[i].get<std::string>();
      auto v = Expr(text, numbers).evaluate();
      if (!v) return false;
      out[i] = *v;
    } else {
      return false;
    }
  }
  return true;
}
}  // namespace

std::vector<std::array<double, 4>> glyphBoxes(const Json& entry, const Json& templates, int w, int h) {
  std::vector<std::array<double, 4>> out;
  Json glyphs = entry.value("glyphs", Json::array());
  if (entry.contains("glyph")) glyphs.insert(glyphs.begin(), entry["glyph"]);
  const std::string templ = entry.value("template", "none");
  const Json base = templates.contains(templ) ? templates[templ].value("glyph_box", Json::array({0, 0, 1, 1}))
                                              : Json::array({0, 0, 1, 1});
  for (const Json& glyph : glyphs) {
    const Json& boxSource = glyph.is_object() && glyph.contains("box") ? glyph["box"] : base;
    double box[4];
    if (!readBox(boxSource, w, h, box)) continue;
    const double side = std::min(box[2], box[3]);
    out.push_back({box[0] + (box[2] - side) / 2, box[1] + (box[3] - side) / 2, side, side});
  }
  return out;
}

std::vector<std::array<double, 4>> drawingBoxes(const Json& entry, const Json& templates, int w, int h) {
  std::vector<std::array<double, 4>> out = glyphBoxes(entry, templates, w, h);
  for (const char* key : {"template", "over"}) {
    const std::string templ = entry.value(key, "none");
    if (!templates.contains(templ) || !templates[templ].contains("figure_box")) continue;
    double box[4];
    if (readBox(templates[templ]["figure_box"], w, h, box)) out.push_back({box[0], box[1], box[2], box[3]});
  }
  return out;
}

struct Painter::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

Painter::~Painter() = default;

std::unique_ptr<Painter> Painter::open(const fs::path& artDir, const fs::path& emojiFont) {
  std::unique_ptr<Painter> p(new Painter());
  auto palette = readJson(artDir / "palette.json");
  auto templates = readJson(artDir / "templates.json");
  if (!palette || !templates) return nullptr;
  const Json colours = palette->value("colours", Json::object()), numbers = palette->value("numbers", Json::object()),
             swatches = palette->value("swatches", Json::object()), kinds = templates->value("templates", Json::object());
  for (const auto& [k, v] : colours.items())
    if (v.is_string()) p->colours_[k] = v.get<std::string>();
  for (const auto& [k, v] : numbers.items())
    if (v.is_number()) p->numbers_[k] = v.get<double>();
  for (const auto& [name, roles] : swatches.items())
    for (const auto& [role, colour] : roles.items())
      if (colour.is_string()) p->swatches_[name][role] = colour.get<std::string>();
  for (const auto& [name, t] : kinds.items()) {
    Template tp;
    auto svg = readText(artDir / "templates" / t.value("file", name + ".svg"));
    if (!svg) {
      fnd::logError(kTag, "art: template ", name, " has no readable SVG file");
      return nullptr;
    }
    tp.svg = *svg;
    double probe[4];
    if (t.contains("glyph_box")) tp.glyphBox = t["glyph_box"];
    if (!readBox(tp.glyphBox, 64, 64, probe) || (t.contains("figure_box") && !readBox(t["figure_box"], 64, 64, probe))) {
      fnd::logError(kTag, "art: template ", name, " has a bad glyph_box or figure_box");
      return nullptr;
    }
    p->templates_[name] = std::move(tp);
  }
  p->face_ = std::make_unique<Face>();
  if (FT_Init_FreeType(&p->face_->library) || FT_New_Face(p->face_->library, emojiFont.c_str(), 0, &p->face_->face) ||
      !p->face_->face->num_fixed_sizes || FT_Select_Size(p->face_->face, 0)) {
    fnd::logError(kTag, "art: the emoji font ", emojiFont.string(), " cannot be loaded");
    return nullptr;
  }
  return p;
}

std::optional<std::string> Painter::expand(const std::string& templ, const Json& entry, int w, int h) const {
  const std::string where = entry.value("name", "?");
  auto t = templates_.find(templ);
  if (t == templates_.end()) {
    fnd::logError(kTag, "art: ", where, " names an unknown template ", templ);
    return std::nullopt;
  }
  std::map<std::string, double> numbers = numbers_;
  numbers["w"] = w;
  numbers["h"] = h;
  const Json vars = entry.value("vars", Json::object()), own = entry.value("colours", Json::object());
  for (const auto& [k, v] : vars.items())
    if (v.is_number()) numbers[k] = v.get<double>();
  std::map<std::string, std::string> colours = colours_;
  const std::string swatch = entry.value("palette", "cream");
  auto sw = swatches_.find(swatch);
  if (sw == swatches_.end()) {
    fnd::logError(kTag, "art: ", where, " names an unknown palette swatch ", swatch);
    return std::nullopt;
  }
  for (const auto& [role, c] : sw->second) colours[role] = c;
  for (const auto& [k, v] : own.items())
    if (v.is_string()) colours[k] = colours_.count(v.get<std::string>()) ? colours_.at(v.get<std::string>()) : v.get<std::string>();

  const std::string& s = t->second.svg;
  std::string out;
  out.reserve(s.size() + 256);
  size_t at = 0;
  while (true) {
    size_t open = s.find("{{", at);
    if (open == std::string::npos) break;
    size_t close = s.find("}}", open);
    if (close == std::string::npos) break;
    out.append(s, at, open - at);
    std::string hole = s.substr(open + 2, close - open - 2);
    size_t a = hole.find_first_not_of(' '), b = hole.find_last_not_of(' ');
    std::string key = a == std::string::npos ? "" : hole.substr(a, b - a + 1);
    if (auto c = colours.find(key); c != colours.end()) {
      out += c->second;
    } else if (auto v = Expr(key, numbers).evaluate()) {
      out += number(*v);
    } else {
      fnd::logError(kTag, "art: ", where, ": template ", templ, " has a hole {{", key, "}} this picture cannot fill");
      return std::nullopt;
    }
    at = close + 2;
  }
  out.append(s, at, std::string::npos);
  return out;
}

std::optional<std::string> Painter::recipe(const Json& entry, int w, int h) const {
  std::string r = std::to_string(w) + "x" + std::to_string(h) + "\n";
  for (const char* key : {"template", "over"}) {
    if (!entry.contains(key) || entry[key] == "none") continue;
    auto svg = expand(entry[key].get<std::string>(), entry, w, h);
    if (!svg) return std::nullopt;
    r += *svg;
    r += templates_.at(entry[key].get<std::string>()).glyphBox.dump();
  }
  if (entry.contains("glyph")) r += entry["glyph"].dump();
  if (entry.contains("glyphs")) r += entry["glyphs"].dump();
  return r;
}

// Renders an SVG text over the whole w x h surface.
static bool renderSvg(cairo_t* cr, const std::string& svg, int w, int h, const std::string& where) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (!handle) {
    fnd::logError(kTag, "art: ", where, ": the SVG does not parse: ", error ? error->message : "?");
    if (error) g_error_free(error);
    return false;
  }
  RsvgRectangle viewport{0, 0, double(w), double(h)};
  bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
  if (!ok) {
    fnd::logError(kTag, "art: ", where, ": the SVG does not render: ", error ? error->message : "?");
    if (error) g_error_free(error);
  }
  g_object_unref(handle);
  return ok;
}

bool Painter::drawGlyph(void* cairo, const Json& glyph, const Template* base, int w, int h, const std::string& where) const {
  cairo_t* cr = static_cast<cairo_t*>(cairo);
  const Json g = glyph.is_string() ? Json{{"code", glyph}} : glyph;
  const uint32_t cp = codePoint(g.value("code", ""));
  FT_Face face = face_->face;
  const FT_UInt index = cp ? FT_Get_Char_Index(face, cp) : 0;
  if (!index || FT_Load_Glyph(face, index, FT_LOAD_COLOR) || face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) {
    fnd::logError(kTag, "art: ", where, ": the emoji font has no colour glyph ", g.value("code", "?"));
    return false;
  }
  const FT_Bitmap& bm = face->glyph->bitmap;
  const int gw = int(bm.width), gh = int(bm.rows);
  // FreeType's BGRA bitmaps are premultiplied, as cairo's ARGB32 is on a little-endian machine.
  cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gw, gh);
  cairo_surface_flush(src);
  unsigned char* dst = cairo_image_surface_get_data(src);
  const int stride = cairo_image_surface_get_stride(src);
  for (int y = 0; y < gh; ++y) std::copy_n(bm.buffer + size_t(y) * size_t(std::abs(bm.pitch)), size_t(gw) * 4, dst + size_t(y) * stride);
  cairo_surface_mark_dirty(src);

  double box[4];
  const Json& boxSource = g.contains("box") ? g["box"] : base ? base->glyphBox : Json::array({0, 0, 1, 1});
  if (!readBox(boxSource, w, h, box)) {
    fnd::logError(kTag, "art: ", where, ": a glyph has a bad box");
    cairo_surface_destroy(src);
    return false;
  }
  const double bx = box[0], by = box[1], bw = box[2], bh = box[3];
  const double scale = std::min(bw / gw, bh / gh);
  cairo_save(cr);
  cairo_translate(cr, bx + bw / 2, by + bh / 2);
  cairo_rotate(cr, g.value("angle", 0.0) * M_PI / 180);
  cairo_scale(cr, g.value("flip", false) ? -scale : scale, scale);
  cairo_translate(cr, -gw / 2.0, -gh / 2.0);
  const double alpha = g.value("alpha", 1.0);
  if (g.contains("tint")) {
    // A silhouette: the glyph's shape in one colour (an unknown sweet, a shadow).
    std::string c = g["tint"].get<std::string>();
    if (colours_.count(c)) c = colours_.at(c);
    unsigned r = 0, gg = 0, b = 0;
    if (c.size() < 7 || std::sscanf(c.c_str() + 1, "%2x%2x%2x", &r, &gg, &b) != 3) {
      fnd::logError(kTag, "art: ", where, ": a glyph has a bad tint");
      cairo_restore(cr);
      cairo_surface_destroy(src);
      return false;
    }
    cairo_set_source_rgba(cr, r / 255.0, gg / 255.0, b / 255.0, alpha);
    cairo_mask_surface(cr, src, 0, 0);
  } else {
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
  cairo_surface_destroy(src);
  return true;
}

std::optional<Image> Painter::draw(const Json& entry, int w, int h) const {
  const std::string where = entry.value("name", "?");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  const Template* base = nullptr;
  if (ok && entry.value("template", "none") != "none") {
    const std::string name = entry["template"].get<std::string>();
    auto svg = expand(name, entry, w, h);
    ok = svg && renderSvg(cr, *svg, w, h, where);
    if (ok) base = &templates_.at(name);
  }
  Json glyphs = entry.value("glyphs", Json::array());
  if (entry.contains("glyph")) glyphs.insert(glyphs.begin(), entry["glyph"]);
  for (const Json& g : glyphs)
    if (ok) ok = drawGlyph(cr, g, base, w, h, where);
  if (ok && entry.contains("over")) {
    auto svg = expand(entry["over"].get<std::string>(), entry, w, h);
    ok = svg && renderSvg(cr, *svg, w, h, where);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::optional<Image> out;
  if (ok) {
    Image img{w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0)};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t p;
        std::memcpy(&p, data + size_t(y) * stride + size_t(x) * 4, 4);
        const uint32_t a = p >> 24;
        auto un = [a](uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
        img.pixels[size_t(y) * w + x] = rgba(uint8_t(un((p >> 16) & 255)), uint8_t(un((p >> 8) & 255)), uint8_t(un(p & 255)), uint8_t(a));
      }
    out = std::move(img);
  }
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace resbuild
