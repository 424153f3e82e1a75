#pragma once
// The renderers behind RenderContext. Every frame is rasterized by our own software rasterizer
// into an RGB888 frame buffer, headless or not; the window renderer only presents that buffer.
// So a headless frame and a window frame are the same pixels by construction.
//
// Rasterization rules: world points map to pixels by the content scale, y flipped (pixel rows run
// from the top). A pixel is covered when its centre lies inside the shape (shared edges drawn once);
// textures are sampled at the pixel centre, nearest texel; colours are straight alpha:
// out = src * a + dst * (1 - a), with src = texel * colour.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/RenderContext.h"
#include "engine/Texture.h"

namespace eng {

struct RenderStats {
  uint64_t quads = 0;        // textured and filled quads asked for
  uint64_t culled = 0;       // of those, outside the clip
};

class Renderer : public RenderContext {
 public:
  virtual void beginFrame(Color4B clear) = 0;
  virtual void endFrame() = 0;

  virtual int pixelWidth() const = 0;
  virtual int pixelHeight() const = 0;
  virtual float contentScale() const = 0;

  // The last frame as RGBA bytes (alpha 255), rows from the top.
  virtual std::vector<uint8_t> captureRGBA() const = 0;
  virtual bool capturePNG(const std::filesystem::path& path) const = 0;
  virtual RenderStats stats() const = 0;
};

class ResampledSprites;

class SoftwareRenderer : public Renderer {
 public:
  // A frame of `points` at `contentScale` pixels per point (960 x 640 pixels for 480 x 320 at 2).
  SoftwareRenderer(Size points, float contentScale);
  ~SoftwareRenderer() override;
  SoftwareRenderer(SoftwareRenderer&&) noexcept;
  SoftwareRenderer& operator=(SoftwareRenderer&&) noexcept;

  void beginFrame(Color4B clear) override;
  void endFrame() override;

  // When on, a frame is first listed and rasterized at endFrame only where its list differs from
  // the last frame's (the pixels elsewhere would come out the same, so they stay): for a window
  // showing a scene where little moves. Off by default: every frame is drawn as it is asked for.
  // While skipping, the leading ops that stay the same from frame to frame (a map's ground at one
  // zoom) are drawn once into a backdrop that the boxes drawn anew start from.
  void setSkipUnchangedFrames(bool on);
  // A box of pixels: columns [x0, x1), rows [y0, y1) from the top.
  struct PixelRect {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    uint64_t area() const { return empty() ? 0 : uint64_t(x1 - x0) * uint64_t(y1 - y0); }
  };
  // After endFrame: whether any pixel was drawn anew (always true while skipping is off), and the
  // boxes of pixels drawn anew, none overlapping another (the whole frame while skipping is off).
  bool frameChanged() const { return changed_; }
  const std::vector<PixelRect>& changedRects() const { return changedRects_; }
  // After endFrame: how many pixels were drawn anew.
  uint64_t redrawnPixels() const;
  // At most this many boxes of changes are kept apart in a frame: nearby changes are drawn as one
  // box. A box cut round the middle of a window over them becomes up to four.
  static constexpr size_t kMaxChangedRects = 64;
  // A backdrop is drawn only of at least this many unchanging leading ops.
  static constexpr size_t kBackdropLeastOps = 8;
  // An underlay is kept under a stretch of at least kStretchLeastOps ops that have all changed in
  // the last kRecentFrames frames.
  static constexpr size_t kStretchLeastOps = 64;
  static constexpr uint64_t kRecentFrames = 60;
  // A change is looked for under at most kMostOccluders opaque ops of at least
  // kLeastOccluderPixels pixels (windows and panels, not the many small pictures of a farm), the
  // ones that hide the most of the frame; at most kMostOpaqueRegions texture regions are
  // remembered with their opaque middles.
  static constexpr uint64_t kLeastOccluderPixels = 128 * 128;
  static constexpr size_t kMostOccluders = 32;
  static constexpr size_t kMostOpaqueRegions = 4096;

  // A listed op is plain bytes, copied and compared as such: its texture is kept alive by the
  // frame's held textures (heldTextures_), not by the op. The members up to and with `kind` make
  // what the op draws (the same bytes there: the same op), with no padding among them.
  struct ListedOp {
    enum Kind : uint8_t { Quad, Fill, PushClip, PopClip };
    const Texture* texture = nullptr;
    Vec2 corners[4], uv[4];  // corners in pixels from the frame's top left
    Color4B colors[4];
    Rect clip;
    Kind kind = Quad;
    // The pixels it may change (opBox), once asked for.
    mutable bool boxKnown = false;
    mutable PixelRect box{0, 0, 0, 0};
  };

  void drawTexturedQuad(const Texture& texture, const Vec2 corners[4], const Vec2 uv[4], Color4B color) override;
  void fillQuad(const Vec2 corners[4], const Color4B colors[4]) override;
  void pushClip(const Rect& worldPoints) override;
  void popClip() override;
  Rect visibleWorldRect() const override;
  Affine atWhole(const Affine& toWorld, bool points) const override;

  int pixelWidth() const override { return width_; }
  int pixelHeight() const override { return height_; }
  float contentScale() const override { return scale_; }
  std::vector<uint8_t> captureRGBA() const override;
  bool capturePNG(const std::filesystem::path& path) const override;
  RenderStats stats() const override { return stats_; }

  // Pixel (x, y) from the top left as 0x00RRGGBB.
  uint32_t pixel(int x, int y) const { return out_[size_t(y) * outPitch_ + x]; }
  // The frame's pixels, framePitch() pixels from one row to the next.
  const uint32_t* frameBuffer() const { return out_; }
  size_t framePitch() const { return outPitch_; }
  // From the next frame on, the frame is drawn into `pixels` (the frame's size, rows `pitch`
  // pixels apart, 0x00RRGGBB), which the caller keeps alive and leaves alone while they are the
  // frame; null takes the renderer's own pixels again. With `keep` the pixels of the frame so far
  // are copied over (both must still be alive); without it the next frame is drawn whole.
  void drawInto(uint32_t* pixels, size_t pitch, bool keep);
  bool drawsIntoOutsidePixels() const { return out_ != frame_.data(); }

 private:
  using ClipRect = PixelRect;
  struct PixelVertex { float x, y, u, v; Color4B c; };

  // Corners in pixels.
  void drawQuadNow(const Texture& texture, const Vec2 corners[4], const Vec2 uv[4], Color4B color);
  void fillQuadNow(const Vec2 corners[4], const Color4B colors[4]);
  void quadInPixels(const Vec2 corners[4], Vec2 out[4]) const;
  void pushClipNow(const Rect& worldPoints);
  void popClipNow();
  ClipRect opBox(const ListedOp& op) const;
  ClipRect inkPixels(const ListedOp& op, ClipRect box) const;
  static PixelRect inkTexels(const Texture& t, int x0, int y0, int x1, int y1);
  void addChangedRect(std::vector<PixelRect>& rects, ClipRect box);
  static void cutAround(std::vector<PixelRect>& rects, PixelRect hole);
  void mendUnderlayLater(PixelRect keepOut);
  void wholeWhenLarge(std::vector<PixelRect>& rects, bool whole, PixelRect keepOut = {0, 0, 0, 0}) const;
  PixelRect unchangedUnder(size_t lastChanged) const;
  // Pixels drawn into: the first, and how many pixels from one row to the next.
  struct Pixels {
    uint32_t* at;
    size_t pitch;
  };
  Pixels frameTarget() const { return {out_, outPitch_}; }
  Pixels ownPixels(std::vector<uint32_t>& v) const;
  uint32_t* row(int y) const { return out_ + size_t(y) * outPitch_; }
  RenderStats drawRange(Pixels target, const std::vector<PixelRect>& boxes, size_t begin, size_t end,
                        const std::vector<uint32_t>* start);
  // drawRange's ops that may reach a box (and the clips among them), with the pixels each may
  // change and whether it reached a box and was culled in one.
  struct RangeOp {
    PixelRect box;
    size_t op;
    bool reached, culled;
  };
  std::vector<RangeOp> rangeOps_;
  std::vector<ClipRect> rangeClips_;
  void keepUnderlay();
  void findOccluders(size_t from);
  bool hidden(const PixelRect& box, size_t op) const;
  // How far each side of a texel region is drawn in to leave only opaque texels.
  struct Insets {
    int left, top, right, bottom;
    bool found;
  };
  bool opaqueMiddle(const ListedOp& op, PixelRect& r);
  static Insets opaqueInsets(const Texture& t, int x0, int y0, int x1, int y1);
  static RenderStats addStats(RenderStats a, RenderStats b);
  size_t unchangedLead() const;
  bool coversFrame(const ListedOp& op) const;

  Vec2 toPixels(Vec2 p) const { return {p.x * scale_, float(height_) - p.y * scale_}; }
  bool fastRect(const Texture* tex, const PixelVertex v[4], Color4B color);
  void triangle(const Texture* tex, PixelVertex a, PixelVertex b, PixelVertex c, Color4B color, bool perVertexColour);

  int width_, height_;
  float scale_;
  std::vector<uint32_t> frame_;  // the renderer's own pixels (none while it draws into outside ones)
  uint32_t* out_;               // the pixels drawn into: frame_'s, or outside pixels
  size_t outPitch_;
  bool freshTarget_ = false;    // the pixels drawn into hold no frame yet
  std::vector<ClipRect> clips_;
  RenderStats stats_;
  ClipRect base_;  // the clip under all others: the frame, or the box drawn anew
  bool skipUnchanged_ = false, changed_ = true, haveLast_ = false;
  Color4B clear_{0, 0, 0, 255}, lastClear_{0, 0, 0, 255};
  std::vector<ListedOp> ops_, lastOps_;
  // Where in ops_ its clips and fills lie, in order.
  std::vector<size_t> framing_;
  // The textures of ops_'s and lastOps_'s quads, each held once or a few times (a texture is
  // held again only when none of the last few held is it).
  std::vector<fnd::RefPtr<Texture>> heldTextures_, lastHeldTextures_;
  void holdTexture(const Texture& texture);
  void nextList();
  std::vector<PixelRect> changedRects_;
  // The backdrop: the frame's pixels after the first backdropOps_ listed ops (none when 0), drawn
  // over the clear colour; the ops it was drawn from are lastOps_'s first backdropOps_ ops.
  std::vector<uint32_t> backdrop_;
  size_t backdropOps_ = 0;
  RenderStats backdropStats_;
  size_t leadLow_ = SIZE_MAX;  // the fewest leading ops that stayed the same since the lead last moved
  // The underlay: the frame's pixels after the first underlayOps_ listed ops (none when 0), kept
  // up to date in the boxes where one of those ops changes; underlayPlace_ is the last frame's
  // choice of its place.
  std::vector<uint32_t> underlay_;
  size_t underlayOps_ = 0, underlayPlace_ = 0;
  RenderStats underlayStats_;
  std::vector<PixelRect> underRects_;  // the frame's changed boxes below the underlay's place
  // Boxes of the underlay whose mending waits while the frames cannot show them.
  std::vector<PixelRect> staleUnder_;
  // Per listed op, the number (frameCount_) of the last frame in which it changed (0: not since
  // the list's length last changed).
  std::vector<uint64_t> changedAt_;
  std::unique_ptr<ResampledSprites> resampled_;
  // The frame's big opaque ops (by their place in the list) and their pixels.
  struct Occluder {
    size_t op;
    PixelRect box;
  };
  std::vector<Occluder> occluders_;
  // A texture's region of texels (columns x0..x1, rows y0..y1), for its opaque middle.
  struct OpaqueKey {
    uint64_t serial;
    int x0, y0, x1, y1;
    bool operator<(const OpaqueKey& o) const {
      return std::tie(serial, x0, y0, x1, y1) < std::tie(o.serial, o.x0, o.y0, o.x1, o.y1);
    }
  };
  std::map<OpaqueKey, Insets> opaque_;
  // A texture's region of texels and the box of those in it that are not clear (empty: none).
  mutable std::map<OpaqueKey, PixelRect> ink_;
  uint64_t frameCount_ = 0;  // frames begun
  RenderStats lastStats_;
};

std::unique_ptr<Renderer> createSoftwareRenderer(Size points, float contentScale);

// Writes RGBA bytes (rows from the top) as a PNG file; false (logged) on failure.
bool writePNG(const std::filesystem::path& path, const uint8_t* rgba, int width, int height);

}  // namespace eng
