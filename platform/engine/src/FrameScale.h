#pragma once
// The frame shown in a window of another size: scaled with bilinear filtering (each window pixel a
// blend of the four frame pixels nearest its centre), so that a larger picture is smooth and a
// smaller one keeps its thin lines and text. 0x00RRGGBB pixels on both sides.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

struct PixelBox {
  int x, y, w, h;
};

// Fills `region` of the destination (window pixels, inside `to`) with the frame of fw x fh pixels
// scaled to the box `to`.
void scaleFrameBilinear(const uint32_t* frame, size_t framePitch, int fw, int fh, uint32_t* dst, size_t dstPitch,
                        PixelBox to, PixelBox region);

// The boxes of pixels inside `within` where two pictures of one size differ (`now` and `before`,
// rows `nowPitch` and `beforePitch` pixels apart), appended to `out`: every differing pixel lies
// in a box, and differences a few pixels apart share one. When more than `most` boxes would be
// needed (or changes lie side by side in too many places), `within` itself is appended instead.
void differingBoxes(const uint32_t* now, size_t nowPitch, const uint32_t* before, size_t beforePitch, PixelBox within,
                    size_t most, std::vector<PixelBox>& out);

// differingBoxes, and `before` made like `now` inside `within` as it goes (the pixels about
// each difference copied; when it gives up boxing, the rows it has not looked at copied whole).
void keepDifferingBoxes(const uint32_t* now, size_t nowPitch, uint32_t* before, size_t beforePitch, PixelBox within, size_t most,
                        std::vector<PixelBox>& out);

// The frame of fw x fh pixels scaled to the box `to` again and again, as scaleFrameBilinear
// scales it: where each window column and row samples the frame is worked out once.
class FrameScaler {
 public:
  FrameScaler() = default;
  // wideLanes false keeps to the narrower vector lanes even where the processor has wider ones
  // (the window's pixels come out the same either way).
  FrameScaler(int fw, int fh, PixelBox to, bool wideLanes = true);
  // Whether it scales a frame of fw x fh pixels to `to`.
  bool scales(int fw, int fh, PixelBox to) const;
  // Fills `region` of the destination (window pixels, inside `to`) with the frame scaled.
  void scale(const uint32_t* frame, size_t framePitch, uint32_t* dst, size_t dstPitch, PixelBox region);
  // The window pixels whose blend takes in any of frame pixels [x0, x1) x [y0, y1): those to
  // scale anew when these change (empty when none).
  PixelBox reach(int x0, int y0, int x1, int y1) const;

 private:
  struct Row {
    int at;           // the frame row above the window row's sample
    uint32_t weight;  // the row below's share, out of 256
  };
  int fw_ = 0, fh_ = 0;
  PixelBox to_{0, 0, 0, 0};
  // Per window column: the frame columns either side of its sample, the right one's share out
  // of 256, and that share and 256 - it four times over (one per channel lane).
  std::vector<int> lefts_, rights_;
  std::vector<uint32_t> weights_;
  std::vector<uint16_t> w16_, iw16_;
  std::vector<Row> rows_;
  std::vector<int> aboves_, belows_;  // per window row: the frame rows either side of its sample
  // Per frame column (row) v, 0 to fw (fh): the first window column (row) whose first frame
  // column (row), or second, is v or further on.
  std::vector<int> leftsFrom_, rightsFrom_, abovesFrom_, belowsFrom_;
  bool wide_ = false;  // whether the processor's wider vector lanes mix eight pixels at a time
  // Per window column i: the first of the eight frame pixels that window columns i..i+7 read
  // both their pixels from (-1 where they lie further apart), and which of the eight each takes,
  // left then right (sixteen a column).
  std::vector<int> froms_;
  std::vector<uint8_t> picks_;
  std::vector<uint32_t> mixed_;  // two frame rows mixed across
};

// The window pixels inside `to` that frame pixels [x0, x1) x [y0, y1) reach when scaled into it.
PixelBox scaledReach(int x0, int y0, int x1, int y1, int fw, int fh, PixelBox to);

}  // namespace eng
