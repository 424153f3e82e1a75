#pragma once
// Font faces by the names the game asks for ("Cochin", "Georgia-Bold" ...), each mapped to a chain
// of font files: the primary face, then fallbacks that draw the characters it lacks (CJK).
//
// Default table, on the Debian fonts the project installs (fonts-dejavu-core, fonts-noto-cjk):
//   Cochin, Cochin-Italic, Cochin-Bold, Cochin-BoldItalic, Georgia, Georgia-Bold
//     -> DejaVu Serif (same weight/slant), then Noto Serif CJK (Regular or Bold)
//   Helvetica, Helvetica-Bold, the system font and the bold system font
//     -> DejaVu Sans (Regular or Bold), then Noto Sans CJK (Regular or Bold)
// Serif Latin faces get the serif CJK font so mixed lines keep one style. The CJK files are
// collections: every cut holds kana, Hangul and the unified ideographs, so any one of them draws
// Japanese, Chinese and Korean text; the cut taken follows the player's language so that shared
// ideographs get that language's glyph forms (Japanese, the game's first language, by default).
// An unknown name falls back to the default face (logged once).

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <map>
#include <vector>

namespace eng {

struct FontFile {
  std::filesystem::path file;  // absolute, or found in the font folders / resource search paths
  int index = 0;               // face inside a collection (.ttc)
};

class FontRegistry {
 public:
  static FontRegistry& shared();

  void alias(std::string face, std::vector<FontFile> chain);
  void setSystemFont(std::string face, std::string boldFace);
  const std::string& systemFontName() const { return system_; }
  const std::string& boldSystemFontName() const { return boldSystem_; }
  void setDefaultFace(std::string face) { default_ = std::move(face); }
  const std::string& defaultFace() const { return default_; }

  // The chain of a face name, files resolved; a name that is itself a font file (".ttf", ".ttc",
  // ".otf") is used as it is, with the default face's fallbacks. "system" (or "") and "system-bold"
  // name the system fonts. Files that cannot be found are left out (logged once).
  std::vector<FontFile> chainFor(std::string_view face) const;

  // The language whose regional cut of the CJK collections is used: "ja" (default), "ko", "zh" or
  // "zh-Hans" (simplified), "zh-Hant" (traditional); other languages keep Japanese.
  void setLanguage(std::string_view language);
  int cjkFace() const { return cjkFace_; }

  // Folders searched for relative font files after the resource search paths.
  void setFontFolders(std::vector<std::filesystem::path> folders) { folders_ = std::move(folders); }

 private:
  FontRegistry();
  std::optional<std::filesystem::path> locate(const std::filesystem::path& file) const;

  mutable std::mutex mutex_;
  std::map<std::string, std::vector<FontFile>, std::less<>> aliases_;
  std::vector<std::filesystem::path> folders_;
  std::string default_ = "Cochin", system_ = "Helvetica", boldSystem_ = "Helvetica-Bold";
  mutable std::unordered_set<std::string> warned_;
  int cjkFace_ = 0;
};

}  // namespace eng
