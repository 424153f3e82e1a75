// Placeholder art: recognisable shapes in a colour with a short label, drawn at the size the
// manifest gives (points, one pixel per point), written as PNG files or packed into sprite sheets.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include <zlib.h>

#include "Image.h"
#include "ResBuild.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"

namespace resbuild {

namespace {
constexpr const char* kTag = "resbuild";

// ---- a 5 x 7 font for labels (upper case, digits, a few marks)
const std::map<char, std::array<uint8_t, 7>>& font() {
  static const std::map<char, std::array<uint8_t, 7>> glyphs = {
      {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
      {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
      {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
      {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
      {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
      {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
      {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
      {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
      {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
      {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
      {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
      {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
      {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
      {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
      {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
      {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
      {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
      {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
      {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
      {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
      {'@', {0x0E, 0x11, 0x17, 0x15, 0x17, 0x10, 0x0E}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
  };
  return glyphs;
}

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

std::optional<Rgba> parseColour(const std::string& text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    unsigned byte = 0;
    for (int k = 0; k < 2; ++k) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1 + i * 2 + k])));
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      byte = byte * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    v[i] = byte;
  }
  return Rgba{uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])};
}

Rgba darker(Rgba c, float f = 0.55f) {
  return {uint8_t(c.r * f), uint8_t(c.g * f), uint8_t(c.b * f), c.a};
}

// A shape as a coverage test in the unit square [0,1] x [0,1] (y down).
using Inside = bool (*)(float x, float y);

bool inRect(float, float) { return true; }
bool inRoundRect(float x, float y) {
  const float r = 0.18f;
  float cx = std::clamp(x, r, 1 - r), cy = std::clamp(y, r, 1 - r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}
bool inCircle(float x, float y) { return (x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f) <= 0.25f; }
bool inDiamond(float x, float y) { return std::fabs(x - 0.5f) + std::fabs(y - 0.5f) <= 0.5f; }
bool inStar(float x, float y) {
  float dx = x - 0.5f, dy = y - 0.5f, r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
  float k = std::fmod(a + 3.14159265f * 2.5f, 2 * 3.14159265f / 5) / (2 * 3.14159265f / 5);
  float edge = 0.2f + 0.3f * std::fabs(1 - 2 * k);
  return r <= edge;
}
bool inHeart(float x, float y) {
  float X = (x - 0.5f) * 2.4f, Y = (0.45f - y) * 2.4f;
  float q = X * X + Y * Y - 1;
  return q * q * q - X * X * Y * Y * Y <= 0;
}
bool inArrow(float x, float y) {
  if (x >= 0.55f) return std::fabs(y - 0.5f) <= 0.5f * (1 - x) / 0.45f;
  return std::fabs(y - 0.5f) <= 0.18f;
}
bool inMushroom(float x, float y) {
  if (y < 0.6f) return (x - 0.5f) * (x - 0.5f) / 0.25f + (y - 0.6f) * (y - 0.6f) / 0.36f <= 1;
  return std::fabs(x - 0.5f) <= 0.16f;
}
bool inRabbit(float x, float y) {
  bool body = (x - 0.5f) * (x - 0.5f) / 0.16f + (y - 0.68f) * (y - 0.68f) / 0.1f <= 1;
  bool earL = (x - 0.36f) * (x - 0.36f) / 0.006f + (y - 0.22f) * (y - 0.22f) / 0.045f <= 1;
  bool earR = (x - 0.64f) * (x - 0.64f) / 0.006f + (y - 0.22f) * (y - 0.22f) / 0.045f <= 1;
  return body || earL || earR;
}
bool inPlant(float x, float y) {
  bool stem = std::fabs(x - 0.5f) <= 0.05f && y >= 0.45f;
  bool crown = (x - 0.5f) * (x - 0.5f) / 0.16f + (y - 0.35f) * (y - 0.35f) / 0.09f <= 1;
  bool soil = y >= 0.85f && std::fabs(x - 0.5f) <= 0.45f;
  return stem || crown || soil;
}
// Smaller plants for the early growth stages: the plant drawn in the lower middle of the box.
bool inSprout(float x, float y) { return y >= 0.5f && x >= 0.3f && x <= 0.7f && inPlant((x - 0.3f) / 0.4f, (y - 0.5f) / 0.5f); }
bool inYoung(float x, float y) { return y >= 0.25f && x >= 0.15f && x <= 0.85f && inPlant((x - 0.15f) / 0.7f, (y - 0.25f) / 0.75f); }
// A grown plant carrying round fruit.
bool inFruiting(float x, float y) {
  for (auto [cx, cy] : {std::pair{0.35f, 0.3f}, {0.62f, 0.25f}, {0.5f, 0.45f}})
    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 0.008f) return false;
  return inPlant(x, y);
}
bool inHouse(float x, float y) {
  if (y < 0.45f) return std::fabs(x - 0.5f) <= (y / 0.45f) * 0.5f;
  return x >= 0.1f && x <= 0.9f;
}
bool inBasket(float x, float y) {
  if (y >= 0.45f) return std::fabs(x - 0.5f) <= 0.5f - (y - 0.45f) * 0.3f;
  float dx = x - 0.5f, dy = y - 0.45f, r = std::sqrt(dx * dx + dy * dy);
  return r >= 0.28f && r <= 0.36f;
}
bool inLeaf(float x, float y) {
  return (x - 0.5f) * (x - 0.5f) / 0.25f + (y - 0.5f) * (y - 0.5f) / 0.09f <= 1;
}

Inside shapeTest(const std::string& shape) {
  static const std::map<std::string, Inside> shapes = {
      {"rect", inRect},        {"roundrect", inRoundRect}, {"circle", inCircle}, {"diamond", inDiamond},
      {"star", inStar},        {"heart", inHeart},         {"arrow", inArrow},   {"mushroom", inMushroom},
      {"rabbit", inRabbit},    {"plant", inPlant},  {"sprout", inSprout}, {"young", inYoung}, {"fruiting", inFruiting},         {"deco", inRoundRect}, {"card", inRoundRect},
      {"house", inHouse},      {"basket", inBasket},       {"leaf", inLeaf},
  };
  auto it = shapes.find(shape);
  return it == shapes.end() ? nullptr : it->second;
}

void put(Image& img, int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
  img.pixels[size_t(y) * img.width + x] = rgba(c.r, c.g, c.b, c.a);
}

// Fills the shape over the box (x0, y0, w, h) of the image.
void fillShape(Image& img, Inside inside, float x0, float y0, float w, float h, Rgba c) {
  if (w <= 0 || h <= 0) return;
  for (int y = int(std::floor(y0)); y < int(std::ceil(y0 + h)); ++y)
    for (int x = int(std::floor(x0)); x < int(std::ceil(x0 + w)); ++x)
      if (inside((x + 0.5f - x0) / w, (y + 0.5f - y0) / h)) put(img, x, y, c);
}

void drawLabel(Image& img, const std::string& text, Rgba c) {
  std::string up;
  for (char ch : text) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    up += font().count(u) ? u : ' ';
  }
  while (!up.empty() && up.back() == ' ') up.pop_back();
  if (up.empty() || img.width < 8 || img.height < 9) return;
  // Scale so the text fits in width and in a third of the height; at least one pixel per dot.
  // Large pictures (screens, panels) keep a modest label so what is drawn over them stays readable.
  int scale = std::clamp(std::min((img.width - 4) / int(up.size() * 6), (img.height / 3) / 8), 1, 3);
  if (int(up.size()) * 6 * scale > img.width - 2) {
    up = up.substr(0, std::max(1, (img.width - 2) / (6 * scale)));
  }
  int tw = int(up.size()) * 6 * scale - scale, th = 7 * scale;
  int ox = (img.width - tw) / 2, oy = (img.height - th) / 2;
  for (size_t i = 0; i < up.size(); ++i) {
    const auto& g = font().at(up[i]);
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g[row] & (0x10 >> col))
          for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx) put(img, ox + int(i) * 6 * scale + col * scale + sx, oy + row * scale + sy, c);
  }
}

struct Picture {
  std::string name, sheet;
  Image image;
};

std::optional<Picture> drawPicture(const Json& e) {
  Picture p;
  if (!e.contains("name") || !e["name"].is_string() || !e.contains("size") || !e["size"].is_array() ||
      e["size"].size() != 2 || !e["size"][0].is_number_integer() || !e["size"][1].is_number_integer()) {
    fnd::logError(kTag, "art: an entry without a name or size: ", e.dump());
    return std::nullopt;
  }
  p.name = e["name"].get<std::string>();
  p.sheet = e.value("sheet", "");
  int w = e["size"][0].get<int>(), h = e["size"][1].get<int>();
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) {
    fnd::logError(kTag, "art: ", p.name, " has a bad size");
    return std::nullopt;
  }
  auto colour = parseColour(e.value("colour", ""));
  Inside inside = shapeTest(e.value("shape", ""));
  if (!colour || !inside) {
    fnd::logError(kTag, "art: ", p.name, " has an unknown colour or shape");
    return std::nullopt;
  }
  p.image = Image{w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0)};
  if (colour->a == 0) return p;  // fully transparent (the placeholder, the logic tiles)
  // "footprint" [x, y, w, h] (y down): the part of the picture the shape and label fill, the rest
  // transparent, for a picture whose ground lies off its centre. Default: the whole picture.
  int fx = 0, fy = 0, fw = w, fh = h;
  if (e.contains("footprint")) {
    const Json& f = e["footprint"];
    bool ok = f.is_array() && f.size() == 4;
    for (size_t i = 0; ok && i < 4; ++i) ok = f[i].is_number_integer();
    if (ok) fx = f[0].get<int>(), fy = f[1].get<int>(), fw = f[2].get<int>(), fh = f[3].get<int>();
    if (!ok || fx < 0 || fy < 0 || fw <= 0 || fh <= 0 || fx + fw > w || fy + fh > h) {
      fnd::logError(kTag, "art: ", p.name, " has a footprint outside the picture");
      return std::nullopt;
    }
  }
  Image body{fw, fh, std::vector<uint32_t>(size_t(fw) * size_t(fh), 0)};
  const float border = std::max(1.0f, std::min(fw, fh) / 24.0f);
  fillShape(body, inside, 0, 0, float(fw), float(fh), darker(*colour));
  fillShape(body, inside, border, border, fw - 2 * border, fh - 2 * border, *colour);
  if (e.value("shape", "") == "card")
    fillShape(body, inRoundRect, fw * 0.12f, fh * 0.1f, fw * 0.76f, fh * 0.55f, Rgba{255, 255, 255, 200});
  drawLabel(body, e.value("label", ""), darker(*colour, 0.3f));
  for (int y = 0; y < fh; ++y)
    std::copy_n(body.pixels.begin() + size_t(y) * fw, fw, p.image.pixels.begin() + size_t(fy + y) * w + fx);
  return p;
}

// Shelf packing of frames into one texture `width` wide; returns the positions and the height.
std::vector<std::pair<int, int>> pack(const std::vector<const Picture*>& frames, int width, int* height) {
  std::vector<size_t> order(frames.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return frames[a]->image.height > frames[b]->image.height;
  });
  std::vector<std::pair<int, int>> at(frames.size());
  const int pad = 2;
  int x = pad, y = pad, shelf = 0;
  for (size_t i : order) {
    const Image& img = frames[i]->image;
    if (x + img.width + pad > width && x > pad) {
      x = pad;
      y += shelf + pad;
      shelf = 0;
    }
    at[i] = {x, y};
    x += img.width + pad;
    shelf = std::max(shelf, img.height);
  }
  *height = (y + shelf + pad + 3) / 4 * 4;
  return at;
}

std::string rectText(int x, int y, int w, int h) {
  return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," + std::to_string(h) + "}}";
}

bool writeSheet(const fs::path& outDir, const Json& sheet, const std::vector<const Picture*>& frames) {
  const std::string name = sheet.value("name", "");
  const std::string texture = sheet.value("texture", name + ".pvr.ccz");
  int widest = 0;
  long long area = 0;
  for (const Picture* f : frames) {
    widest = std::max(widest, f->image.width);
    area += (long long)(f->image.width + 2) * (f->image.height + 2);
  }
  int width = 256;
  while (width < widest + 4 || (long long)width * width < area) width *= 2;
  int height = 0;
  auto at = pack(frames, width, &height);
  Image atlas{width, std::max(height, 4), std::vector<uint32_t>(size_t(width) * size_t(std::max(height, 4)), 0)};
  fnd::Dict list;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Image& img = frames[i]->image;
    for (int y = 0; y < img.height; ++y)
      std::copy_n(&img.pixels[size_t(y) * img.width], img.width,
                  &atlas.pixels[size_t(at[i].second + y) * atlas.width + at[i].first]);
    fnd::Dict frame;
    frame.set("frame", rectText(at[i].first, at[i].second, img.width, img.height));
    frame.set("offset", "{0,0}");
    frame.set("rotated", false);
    frame.set("sourceColorRect", rectText(0, 0, img.width, img.height));
    frame.set("sourceSize", "{" + std::to_string(img.width) + "," + std::to_string(img.height) + "}");
    list.set(frames[i]->name, fnd::Value(std::move(frame)));
  }
  fnd::Dict meta;
  meta.set("format", 2);
  meta.set("realTextureFileName", texture);
  meta.set("size", "{" + std::to_string(atlas.width) + "," + std::to_string(atlas.height) + "}");
  meta.set("textureFileName", texture);
  fnd::Dict root;
  root.set("frames", fnd::Value(std::move(list)));
  root.set("metadata", fnd::Value(std::move(meta)));
  auto xml = fnd::plist::writeXML(fnd::Value(std::move(root)));
  bool ok = !xml.empty() && writeFile(outDir / sheet.value("frames", name + ".plist"), xml);
  std::vector<uint8_t> bytes = texture.ends_with(".pvr.ccz") ? encodeCCZ(encodePVR3(atlas)) : encodePNG(atlas);
  ok = !bytes.empty() && writeFile(outDir / texture, bytes) && ok;
  if (!ok) fnd::logError(kTag, "art: sheet ", name, " could not be written");
  return ok;
}
}  // namespace

bool buildArt(const fs::path& manifest, const fs::path& outDir) {
  auto json = readJson(manifest);
  if (!json || !json->contains("images") || !(*json)["images"].is_array() || !json->contains("sheets")) {
    fnd::logError(kTag, "art: ", manifest.string(), " has no images and sheets");
    return false;
  }
  bool ok = true;
  std::vector<Picture> pictures;
  std::set<std::string> seen;
  for (const Json& e : (*json)["images"]) {
    auto p = drawPicture(e);
    if (!p) {
      ok = false;
      continue;
    }
    if (!seen.insert(p->name).second) {
      fnd::logError(kTag, "art: ", p->name, " is listed twice");
      ok = false;
      continue;
    }
    pictures.push_back(std::move(*p));
  }
  std::map<std::string, std::vector<const Picture*>> bySheet;
  for (const Picture& p : pictures)
    if (!p.sheet.empty()) bySheet[p.sheet].push_back(&p);
  std::set<std::string> textures;
  for (const Json& sheet : (*json)["sheets"]) {
    const std::string name = sheet.value("name", "");
    if (sheet.contains("variant_of")) {
      // A double-scale variant of another sheet: the same frames at twice the size.
      const std::string of = sheet["variant_of"].get<std::string>();
      std::vector<Picture> doubled;
      for (const Picture* p : bySheet[of]) doubled.push_back({p->name, name, scaleImage(p->image, 2)});
      std::vector<const Picture*> frames;
      for (const Picture& p : doubled) frames.push_back(&p);
      ok = writeSheet(outDir, sheet, frames) && ok;
      continue;
    }
    textures.insert(sheet.value("texture", ""));
    if (bySheet[name].empty()) {
      fnd::logError(kTag, "art: sheet ", name, " holds no frame");
      ok = false;
      continue;
    }
    ok = writeSheet(outDir, sheet, bySheet[name]) && ok;
  }
  for (const Picture& p : pictures) {
    if (!p.sheet.empty()) continue;
    if (textures.count(p.name)) continue;  // the texture of a sheet, written with the sheet
    // Loose pictures are PNG data, also under a ".jpg" name (the decoders go by content).
    ok = writeFile(outDir / p.name, encodePNG(p.image)) && ok;
  }
  return ok;
}

}  // namespace resbuild
