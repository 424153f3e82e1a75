#include "engine/FontRegistry.h"

#include <cstdlib>

#include "engine/Resources.h"
#include "foundation/Log.h"

namespace eng {
namespace {

constexpr const char* kTag = "font";

bool isFontFileName(std::string_view name) {
  for (std::string_view ext : {".ttf", ".ttc", ".otf", ".TTF", ".TTC", ".OTF"}) {
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) return true;
  }
  return false;
}

}  // namespace

FontRegistry& FontRegistry::shared() {
  static FontRegistry registry;
  return registry;
}

FontRegistry::FontRegistry() {
  if (const char* dir = std::getenv("MIREL_FONT_DIR"); dir && *dir) folders_.emplace_back(dir);
  folders_.emplace_back("/usr/share/fonts/truetype/dejavu");
  folders_.emplace_back("/usr/share/fonts/opentype/noto");
  folders_.emplace_back("/usr/share/fonts/truetype/noto");

  const FontFile serifCJK{"NotoSerifCJK-Regular.ttc", 0}, serifCJKBold{"NotoSerifCJK-Bold.ttc", 0};
  const FontFile sansCJK{"NotoSansCJK-Regular.ttc", 0}, sansCJKBold{"NotoSansCJK-Bold.ttc", 0};
  aliases_["Cochin"] = {{"DejaVuSerif.ttf", 0}, serifCJK};
  aliases_["Cochin-Italic"] = {{"DejaVuSerif-Italic.ttf", 0}, serifCJK};
  aliases_["Cochin-Bold"] = {{"DejaVuSerif-Bold.ttf", 0}, serifCJKBold};
  aliases_["Cochin-BoldItalic"] = {{"DejaVuSerif-BoldItalic.ttf", 0}, serifCJKBold};
  aliases_["Georgia"] = {{"DejaVuSerif.ttf", 0}, serifCJK};
  aliases_["Georgia-Bold"] = {{"DejaVuSerif-Bold.ttf", 0}, serifCJKBold};
  aliases_["Helvetica"] = {{"DejaVuSans.ttf", 0}, sansCJK};
  aliases_["Helvetica-Bold"] = {{"DejaVuSans-Bold.ttf", 0}, sansCJKBold};
}

void FontRegistry::alias(std::string face, std::vector<FontFile> chain) {
  std::lock_guard lock(mutex_);
  aliases_[std::move(face)] = std::move(chain);
}

void FontRegistry::setLanguage(std::string_view language) {
  std::lock_guard lock(mutex_);
  // Face order inside the Noto CJK collections: JP, KR, SC, TC.
  if (language.rfind("ko", 0) == 0) cjkFace_ = 1;
  else if (language == "zh-Hant" || language == "zh-TW" || language == "zh-HK") cjkFace_ = 3;
  else if (language.rfind("zh", 0) == 0) cjkFace_ = 2;
  else cjkFace_ = 0;
}

void FontRegistry::setSystemFont(std::string face, std::string boldFace) {
  std::lock_guard lock(mutex_);
  system_ = std::move(face);
  boldSystem_ = std::move(boldFace);
}

std::optional<std::filesystem::path> FontRegistry::locate(const std::filesystem::path& file) const {
  std::error_code ec;
  if (file.is_absolute()) {
    if (std::filesystem::is_regular_file(file, ec)) return file;
    return std::nullopt;
  }
  if (auto r = resolveResource(file.string())) return r->path;
  for (const auto& dir : folders_) {
    if (std::filesystem::is_regular_file(dir / file, ec)) return dir / file;
  }
  return std::nullopt;
}

std::vector<FontFile> FontRegistry::chainFor(std::string_view face) const {
  std::lock_guard lock(mutex_);
  std::vector<FontFile> chain;
  if (isFontFileName(face)) {
    chain.push_back({std::filesystem::path(face), 0});
    if (auto d = aliases_.find(default_); d != aliases_.end()) chain.insert(chain.end(), d->second.begin() + 1, d->second.end());
  } else {
    std::string_view name = face;
    if (name == "system" || name.empty()) name = system_;
    else if (name == "system-bold") name = boldSystem_;
    auto it = aliases_.find(name);
    if (it == aliases_.end()) {
      if (warned_.insert(std::string(face)).second) fnd::logWarning(kTag, "unknown font \"", face, "\", using ", default_);
      it = aliases_.find(default_);
    }
    if (it != aliases_.end()) chain = it->second;
  }
  std::vector<FontFile> found;
  for (auto& f : chain) {
    std::string base = f.file.filename().string();
    int index = (base.rfind("Noto", 0) == 0 && base.find("CJK") != std::string::npos && f.file.extension() == ".ttc")
                    ? cjkFace_ : f.index;
    if (auto p = locate(f.file)) {
      found.push_back({*p, index});
    } else if (warned_.insert(f.file.string()).second) {
      fnd::logWarning(kTag, "font file not found: ", f.file.string());
    }
  }
  return found;
}

}  // namespace eng
