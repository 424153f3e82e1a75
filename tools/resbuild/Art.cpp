// The game's pictures: every manifest entry drawn by the painter from its template, palette and
// glyphs at the size the manifest gives (points, one pixel per point), written as PNG files or
// packed into sprite sheets.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include <zlib.h>

#include <cstdio>
#include <fstream>

#include "Image.h"
#include "Painter.h"
#include "ResBuild.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"

namespace resbuild {

namespace {
constexpr const char* kTag = "resbuild";

// A stable 64-bit FNV-1a hash: the name of a drawn picture in the cache.
uint64_t fnv(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

struct Picture {
  std::string name, sheet;
  Image image;
};

// The cache keeps each drawn picture as raw pixels under the hash of its recipe, so a build
// redraws only the pictures whose sources changed.
std::optional<Image> cached(const fs::path& file, int w, int h) {
  std::error_code ec;
  if (fs::file_size(file, ec) != size_t(w) * size_t(h) * 4 || ec) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  Image img{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
  if (!in.read(reinterpret_cast<char*>(img.pixels.data()), std::streamsize(img.pixels.size() * 4))) return std::nullopt;
  return img;
}

void keep(const fs::path& file, const Image& img) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  const fs::path part = file.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary);
    out.write(reinterpret_cast<const char*>(img.pixels.data()), std::streamsize(img.pixels.size() * 4));
    if (!out) return;
  }
  fs::rename(part, file, ec);
}

std::optional<Picture> drawPicture(const Json& e, const Painter& painter, const fs::path& cacheDir) {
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
  if (!e.contains("template") || !e["template"].is_string()) {
    fnd::logError(kTag, "art: ", p.name, " names no template (\"none\" for a picture of glyphs only)");
    return std::nullopt;
  }
  // "footprint" [x, y, w, h] (y down): the part of the picture that is drawn, the rest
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
  p.image = Image{w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0)};
  auto recipe = painter.recipe(e, fw, fh);
  if (!recipe) return std::nullopt;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv(*recipe)));
  const fs::path file = cacheDir / (std::string(hex) + ".rgba");
  std::optional<Image> body = cacheDir.empty() ? std::nullopt : cached(file, fw, fh);
  if (!body) {
    body = painter.draw(e, fw, fh);
    if (!body) return std::nullopt;
    if (!cacheDir.empty()) keep(file, *body);
  }
  for (int y = 0; y < fh; ++y)
    std::copy_n(body->pixels.begin() + size_t(y) * fw, fw, p.image.pixels.begin() + size_t(fy + y) * w + fx);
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

bool buildArt(const fs::path& manifest, const fs::path& outDir, const fs::path& cacheFolder) {
  auto json = readJson(manifest);
  if (!json || !json->contains("images") || !(*json)["images"].is_array() || !json->contains("sheets")) {
    fnd::logError(kTag, "art: ", manifest.string(), " has no images and sheets");
    return false;
  }
  const fs::path font = json->value("emoji_font", std::string(kEmojiFont));
  auto painter = Painter::open(manifest.parent_path(), font);
  if (!painter) return false;
  const fs::path cacheDir = cacheFolder;
  bool ok = true;
  std::vector<Picture> pictures;
  std::set<std::string> seen;
  for (const Json& e : (*json)["images"]) {
    auto p = drawPicture(e, *painter, cacheDir);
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
