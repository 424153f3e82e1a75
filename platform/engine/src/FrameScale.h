#pragma once
// The frame shown in a window of another size: scaled with bilinear filtering (each window pixel a
// blend of the four frame pixels nearest its centre), so that a larger picture is smooth and a
// smaller one keeps its thin lines and text. 0x00RRGGBB pixels on both sides.
#include <cstddef>
#include <cstdint>

namespace eng {

struct PixelBox {
  int x, y, w, h;
};

// Fills `region` of the destination (window pixels, inside `to`) with the frame of fw x fh pixels
// scaled to the box `to`.
void scaleFrameBilinear(const uint32_t* frame, size_t framePitch, int fw, int fh, uint32_t* dst, size_t dstPitch,
                        PixelBox to, PixelBox region);

// The window pixels inside `to` that frame pixels [x0, x1) x [y0, y1) reach when scaled into it.
PixelBox scaledReach(int x0, int y0, int x1, int y1, int fw, int fh, PixelBox to);

}  // namespace eng
