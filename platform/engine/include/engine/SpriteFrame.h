#pragma once
// Sprite frames (a rectangle of a texture, possibly stored turned a quarter clockwise and trimmed
// of transparent borders) and the shared cache of frames read from frame-list property lists.

#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Texture.h"
#include "foundation/Ref.h"
#include "foundation/Value.h"

namespace eng {

class SpriteFrame : public fnd::Ref {
 public:
  // Geometry in the texture's pixels. `offset` runs from the centre of the untrimmed picture to the
  // centre of the trimmed one (y up); `originalSize` is the untrimmed size. With `rotated` the
  // atlas holds the picture turned a quarter clockwise: it covers rect.height x rect.width there.
  static fnd::RefPtr<SpriteFrame> create(Texture* texture, Rect rectInPixels, bool rotated = false,
                                         Vec2 offsetInPixels = {}, Size originalSizeInPixels = {});
  // A frame of a whole texture, or of a rectangle of it in points.
  static fnd::RefPtr<SpriteFrame> createWithTexture(Texture* texture);
  static fnd::RefPtr<SpriteFrame> createWithTexture(Texture* texture, Rect rectInPoints);

  Texture* texture() const { return texture_.get(); }
  Rect rectInPixels() const { return rect_; }
  bool rotated() const { return rotated_; }
  Vec2 offsetInPixels() const { return offset_; }
  Size originalSizeInPixels() const { return original_; }
  // The same in points (pixels divided by the texture's scale).
  Rect rect() const;
  Vec2 offset() const;
  Size originalSize() const;
  // The name the frame cache first stored it under ("" for frames made elsewhere).
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

 private:
  SpriteFrame() = default;
  std::string name_;
  fnd::RefPtr<Texture> texture_;
  Rect rect_;
  bool rotated_ = false;
  Vec2 offset_;
  Size original_;
};

// Frames by name. Frame lists are property lists with "frames" (name -> frame) and "metadata"
// ("format" 0 to 3, "textureFileName"); formats 1-3 write geometry as "{{x,y},{w,h}}" texts.
class FrameCache {
 public:
  static FrameCache& shared();

  // Reads a frame list (once: a list already loaded is not read again) with its texture: the given
  // one, else the metadata's "textureFileName" beside the list, else the list's name with ".png".
  // False (logged) when the list or its texture cannot be read; frames that are damaged are skipped.
  bool addSpriteFramesWithFile(std::string_view plist, std::string_view textureFile = {});
  bool addSpriteFramesWithFile(std::string_view plist, Texture* texture);
  // Reads and parses the named frame lists ahead, on a background thread: a later
  // addSpriteFramesWithFile of one takes the parsed list (waiting while it is read).
  void prefetch(const std::vector<std::string>& plists);
  // The same from a list already parsed; `source` names it for removeSpriteFramesFromFile.
  bool addSpriteFramesWithDictionary(const fnd::Value& list, Texture* texture, std::string_view source = {});

  void addSpriteFrame(SpriteFrame* frame, std::string name);
  SpriteFrame* spriteFrameByName(std::string_view name) const;

  void removeSpriteFramesFromFile(std::string_view plist);
  void removeSpriteFrameByName(std::string_view name);
  void removeUnused();   // frames only the cache holds
  void removeAll();
  size_t count() const { return frames_.size(); }

  FrameCache();
  ~FrameCache();

 private:
  // The list in the file at `path`, read ahead or now. Nothing when the file cannot be read
  // (*readable false) or parsed (the reason in *error).
  std::optional<fnd::Value> readList(std::string_view plist, const std::filesystem::path& path, bool* readable,
                                     std::string* error);
  struct Prefetched;
  std::unique_ptr<Prefetched> prefetched_;
  std::map<std::string, fnd::RefPtr<SpriteFrame>, std::less<>> frames_;
  std::map<std::string, std::string, std::less<>> aliases_;
  std::map<std::string, std::vector<std::string>, std::less<>> framesOfFile_;
  std::set<std::string, std::less<>> loadedFiles_;
};

// Parses "{x,y}" / "{w,h}" / "{{x,y},{w,h}}" geometry texts; false when the count of numbers is wrong.
bool parseGeometry(std::string_view text, float* out, int count);

}  // namespace eng
