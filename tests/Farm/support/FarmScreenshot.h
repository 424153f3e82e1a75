#pragma once
// Pictures of the farm for tests: the running scene drawn by the software renderer, kept as a PNG
// under build/screenshots, and read back by the share of pixels near a colour in a world
// rectangle (world y grows upwards, the frame's rows downwards).
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/Node.h"
#include "engine/Renderer.h"

namespace farmshot {

// Clears the frame with `clear` and draws the director's running scene into it.
void drawScene(eng::SoftwareRenderer& r, eng::Color4B clear);

// Where a screenshot named `file` goes: build/screenshots/<file>, the folder made if missing.
std::filesystem::path screenshotPath(const std::string& file);

// The share of the pixels of a world rectangle (clipped to the frame) whose every channel is within
// `tolerance` of `rgb`; 0 for a rectangle wholly off the frame.
double share(const eng::SoftwareRenderer& r, eng::Rect world, uint32_t rgb, int tolerance = 12);

// The share of the whole frame's pixels within `tolerance` of `rgb`.
double screenShare(const eng::SoftwareRenderer& r, uint32_t rgb, int tolerance);

// A node's content box in world coordinates.
eng::Rect worldBox(const eng::Node* n);

// The share of a shown node's world box (clipped to the window) whose pixels change when the node
// is hidden: near 0 for a node that others cover where it stands. The scene is drawn at one pixel a
// point, twice, with no frame run between.
double shownShare(eng::Node* n);

// The inner half of a box (away from rounded corners and edges).
eng::Rect inner(eng::Rect b);

}  // namespace farmshot
