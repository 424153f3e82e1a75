#include "engine/SpriteFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Prefetch.h"
#include "engine/Resources.h"
#include "foundation/Plist.h"
#include "foundation/Log.h"

namespace eng {
namespace {
constexpr const char* kTag = "frames";
}

fnd::RefPtr<SpriteFrame> SpriteFrame::create(Texture* texture, Rect rect, bool rotated, Vec2 offset, Size original) {
  fnd::RefPtr<SpriteFrame> f(new SpriteFrame());
  f->texture_ = texture;
  f->rect_ = rect;
  f->rotated_ = rotated;
  f->offset_ = offset;
  f->original_ = (original.width > 0 && original.height > 0) ? original : rect.size;
  return f;
}

fnd::RefPtr<SpriteFrame> SpriteFrame::createWithTexture(Texture* texture) {
  Size px = texture ? texture->pixelSize() : Size{};
  return create(texture, Rect({0, 0}, px));
}

fnd::RefPtr<SpriteFrame> SpriteFrame::createWithTexture(Texture* texture, Rect r) {
  float s = texture ? texture->scale() : 1;
  return create(texture, Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s));
}

Rect SpriteFrame::rect() const {
  float s = texture_ ? texture_->scale() : 1;
  return Rect(rect_.origin.x / s, rect_.origin.y / s, rect_.size.width / s, rect_.size.height / s);
}

Vec2 SpriteFrame::offset() const {
  float s = texture_ ? texture_->scale() : 1;
  return {offset_.x / s, offset_.y / s};
}

Size SpriteFrame::originalSize() const {
  float s = texture_ ? texture_->scale() : 1;
  return {original_.width / s, original_.height / s};
}

bool parseGeometry(std::string_view text, float* out, int count) {
  int n = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != '{' && text[i] != ' ') ++i;
    const std::string_view number = text.substr(start, i - start);
    // Read from a terminated copy: on the stack for the short numbers every list holds.
    char small[32];
    std::string large;
    const char* digits = small;
    if (number.size() < sizeof small) {
      number.copy(small, number.size());
      small[number.size()] = '\0';
    } else {
      large = number;
      digits = large.c_str();
    }
    char* end = nullptr;
    double v = std::strtod(digits, &end);
    if (number.empty() || end != digits + number.size() || !std::isfinite(v) || n >= count) return false;
    out[n++] = float(v);
  }
  return n == count;
}

FrameCache& FrameCache::shared() {
  static FrameCache cache;
  return cache;
}

struct FrameCache::Prefetched : Prefetch<fnd::Value> {};

FrameCache::FrameCache() : prefetched_(std::make_unique<Prefetched>()) {}
FrameCache::~FrameCache() = default;

void FrameCache::prefetch(const std::vector<std::string>& plists) {
  prefetched_->start(plists, [](const std::filesystem::path& path) -> std::optional<fnd::Value> {
    auto bytes = readResourceFile(path);
    if (!bytes) return std::nullopt;
    auto list = fnd::plist::parse(std::span<const uint8_t>(*bytes), nullptr, nullptr);
    // A list that cannot be used is read again when asked for, which says why.
    if (!list || !list->isDict()) return std::nullopt;
    return list;
  });
}

std::optional<fnd::Value> FrameCache::readList(std::string_view plist, const std::filesystem::path& path, bool* readable,
                                               std::string* error) {
  *readable = true;
  if (auto list = prefetched_->take(plist, path)) return list;
  auto bytes = readResourceFile(path);
  if (!bytes) {
    *readable = false;
    return std::nullopt;
  }
  return fnd::plist::parse(std::span<const uint8_t>(*bytes), nullptr, error);
}

namespace {

bool numberField(const fnd::Value& d, const char* key, float& out) {
  const fnd::Value& v = d.get(key);
  if (!v.isNumber() && !v.isString()) return false;
  out = float(v.doubleValue());
  return std::isfinite(out);
}

bool geometryField(const fnd::Value& d, const char* key, float* out, int count) {
  const std::string* s = d.get(key).string();
  return s && parseGeometry(*s, out, count);
}

// One frame of a list; nothing for a damaged entry.
fnd::RefPtr<SpriteFrame> readFrame(const fnd::Value& d, int format, Texture* texture, std::string_view name) {
  if (!d.isDict()) return nullptr;
  Rect rect;
  Vec2 offset;
  Size original;
  bool rotated = false;
  if (format == 0) {
    float x, y, w, h, ox = 0, oy = 0, mw = 0, mh = 0;
    if (!numberField(d, "x", x) || !numberField(d, "y", y) || !numberField(d, "width", w) || !numberField(d, "height", h))
      return nullptr;
    numberField(d, "offsetX", ox);
    numberField(d, "offsetY", oy);
    numberField(d, "originalWidth", mw);
    numberField(d, "originalHeight", mh);
    rect = Rect(x, y, w, h);
    offset = {ox, oy};
    original = {std::fabs(mw), std::fabs(mh)};
  } else if (format == 1 || format == 2) {
    float r[4], o[2] = {0, 0}, s[2] = {0, 0};
    if (!geometryField(d, "frame", r, 4)) return nullptr;
    if (!d.get("offset").isNull() && !geometryField(d, "offset", o, 2)) return nullptr;
    if (!d.get("sourceSize").isNull() && !geometryField(d, "sourceSize", s, 2)) return nullptr;
    rotated = format == 2 && d.get("rotated").boolValue();
    rect = Rect(r[0], r[1], r[2], r[3]);
    offset = {o[0], o[1]};
    original = {s[0], s[1]};
  } else {
    float r[4], sz[2], o[2] = {0, 0}, s[2] = {0, 0};
    if (!geometryField(d, "textureRect", r, 4)) return nullptr;
    if (!d.get("spriteSize").isNull()) {
      if (!geometryField(d, "spriteSize", sz, 2)) return nullptr;
      r[2] = sz[0];
      r[3] = sz[1];
    }
    if (!d.get("spriteOffset").isNull() && !geometryField(d, "spriteOffset", o, 2)) return nullptr;
    if (!d.get("spriteSourceSize").isNull() && !geometryField(d, "spriteSourceSize", s, 2)) return nullptr;
    rotated = d.get("textureRotated").boolValue();
    rect = Rect(r[0], r[1], r[2], r[3]);
    offset = {o[0], o[1]};
    original = {s[0], s[1]};
  }
  if (rect.size.width <= 0 || rect.size.height <= 0 || rect.origin.x < 0 || rect.origin.y < 0) return nullptr;
  if (texture) {
    float w = rotated ? rect.size.height : rect.size.width, h = rotated ? rect.size.width : rect.size.height;
    if (rect.origin.x + w > texture->pixelsWide() || rect.origin.y + h > texture->pixelsHigh())
      fnd::logWarning(kTag, "frame \"", name, "\" reaches outside its texture ", texture->key());
  }
  return SpriteFrame::create(texture, rect, rotated, offset, original);
}

}  // namespace

bool FrameCache::addSpriteFramesWithDictionary(const fnd::Value& list, Texture* texture, std::string_view source) {
  const fnd::Value& frames = list.get("frames");
  if (!frames.isDict()) {
    fnd::logError(kTag, "frame list ", source, " has no \"frames\" dictionary");
    return false;
  }
  const fnd::Value& meta = list.get("metadata");
  int format = meta.isDict() ? meta.get("format").intValue() : 0;
  if (format < 0 || format > 3) {
    fnd::logError(kTag, "frame list ", source, " has unsupported format ", format);
    return false;
  }
  std::vector<std::string>& names = framesOfFile_[std::string(source)];
  int skipped = 0;
  for (const auto& [key, value] : *frames.dict()) {
    std::string name = key.stringValue();
    auto frame = readFrame(value, format, texture, name);
    if (!frame) {
      ++skipped;
      continue;
    }
    frame->setName(name);
    frames_[name] = frame;
    names.push_back(name);
    if (format == 3) {
      if (const fnd::Array* aliases = value.get("aliases").array()) {
        for (const auto& a : *aliases) {
          if (const std::string* s = a.string()) {
            aliases_[*s] = name;
            names.push_back(*s);
          }
        }
      }
    }
  }
  if (skipped) fnd::logError(kTag, "frame list ", source, ": ", skipped, " damaged frames skipped");
  return true;
}

void FrameCache::addSpriteFrame(SpriteFrame* frame, std::string name) {
  if (!frame) return;
  if (frame->name().empty()) frame->setName(name);
  frames_[std::move(name)] = frame;
}

SpriteFrame* FrameCache::spriteFrameByName(std::string_view name) const {
  if (auto it = frames_.find(name); it != frames_.end()) return it->second.get();
  if (auto a = aliases_.find(name); a != aliases_.end()) {
    if (auto it = frames_.find(a->second); it != frames_.end()) return it->second.get();
  }
  return nullptr;
}

void FrameCache::removeSpriteFramesFromFile(std::string_view plist) {
  if (auto it = framesOfFile_.find(plist); it != framesOfFile_.end()) {
    for (const auto& n : it->second) {
      frames_.erase(n);
      aliases_.erase(n);
    }
    framesOfFile_.erase(it);
  }
  if (auto it = loadedFiles_.find(plist); it != loadedFiles_.end()) loadedFiles_.erase(it);
}

void FrameCache::removeSpriteFrameByName(std::string_view name) {
  if (auto it = frames_.find(name); it != frames_.end()) frames_.erase(it);
  if (auto a = aliases_.find(name); a != aliases_.end()) aliases_.erase(a);
}

void FrameCache::removeUnused() {
  for (auto it = frames_.begin(); it != frames_.end();) {
    if (it->second->refCount() == 1) it = frames_.erase(it); else ++it;
  }
  // A list that lost frames is read again when it is next asked for (its frames still in use stay).
  for (auto it = framesOfFile_.begin(); it != framesOfFile_.end();) {
    const bool whole = std::all_of(it->second.begin(), it->second.end(), [this](const std::string& n) { return frames_.count(n) > 0; });
    if (whole) {
      ++it;
      continue;
    }
    loadedFiles_.erase(it->first);
    it = framesOfFile_.erase(it);
  }
  for (auto it = aliases_.begin(); it != aliases_.end();) {
    if (frames_.count(it->second)) ++it; else it = aliases_.erase(it);
  }
}

void FrameCache::removeAll() {
  frames_.clear();
  aliases_.clear();
  framesOfFile_.clear();
  loadedFiles_.clear();
}

}  // namespace eng

// --- frame-list files ---

namespace eng {

bool FrameCache::addSpriteFramesWithFile(std::string_view plist, std::string_view textureFile) {
  if (loadedFiles_.count(plist)) return true;
  auto resolved = resolveResource(plist);
  if (!resolved) {
    fnd::logError(kTag, "frame list not found: ", plist);
    return false;
  }
  std::string error;
  bool readable = true;
  std::optional<fnd::Value> list = readList(plist, resolved->path, &readable, &error);
  if (!list || !list->isDict()) {
    fnd::logError(kTag, "cannot read frame list ", plist, ": ", readable ? (error.empty() ? "not a dictionary" : error) : "unreadable");
    return false;
  }
  std::string texName(textureFile);
  if (texName.empty()) {
    std::string_view dir = plist.substr(0, plist.find_last_of('/') == std::string_view::npos ? 0 : plist.find_last_of('/') + 1);
    const fnd::Value& meta = list->get("metadata");
    const std::string* named = meta.isDict() ? meta.get("textureFileName").string() : nullptr;
    if (named && !named->empty()) {
      texName = std::string(dir) + *named;
    } else {
      std::string base(plist);
      size_t dot = base.find_last_of('.');
      if (dot != std::string::npos && dot >= dir.size()) base.erase(dot);
      texName = base + ".png";
    }
  }
  Texture* texture = TextureCache::shared().addImage(texName);
  if (!texture) {
    fnd::logError(kTag, "frame list ", plist, ": texture ", texName, " cannot be loaded");
    return false;
  }
  if (!addSpriteFramesWithDictionary(*list, texture, plist)) return false;
  loadedFiles_.insert(std::string(plist));
  return true;
}

bool FrameCache::addSpriteFramesWithFile(std::string_view plist, Texture* texture) {
  if (loadedFiles_.count(plist)) return true;
  if (!texture) return addSpriteFramesWithFile(plist, std::string_view{});
  auto resolved = resolveResource(plist);
  std::optional<fnd::Value> list;
  std::string error;
  bool readable = false;
  if (resolved) list = readList(plist, resolved->path, &readable, &error);
  if (!list || !list->isDict()) {
    fnd::logError(kTag, "cannot read frame list ", plist, error.empty() ? "" : ": ", error);
    return false;
  }
  if (!addSpriteFramesWithDictionary(*list, texture, plist)) return false;
  loadedFiles_.insert(std::string(plist));
  return true;
}

}  // namespace eng
