#pragma once
// What a player reads on a screen, checked on a scene dump: every shown label's drawn glyphs (its
// "ink", not its node box) stay clear of every other label's glyphs, inside the screen, uncut by
// their own box, and inside the plaque, button or frame each belongs to.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

// A label that must stay inside a node: the label by its text (the first shown label whose text
// starts with it), the node by its kind and, where it is not -1, its tag, or by its picture (an
// image or frame name that ends with it).
struct Belongs {
  std::string label;
  std::string kind;
  int tag = -1;
  std::string picture;
};

// The faults found, one readable line each; none for a screen that reads right. `root` names the
// node whose labels and pictures are checked (the window in front) by its kind, as "kind#tag", or
// by its picture as "@name"; "" checks the whole scene. A label that touches a picture must lie wholly inside it,
// clear of the picture's drawing (its glyphs, as the art manifest places them); a label a list's
// edge cuts must be one the list can scroll into sight, and no list at rest cuts a word at any edge; no picture hides most of another's
// drawing; no two buttons overlap; no card seen whole has an empty name strip, nor one a bar drawn over its list hides. With `screenshot` (the PNG of the same frame), every label
// must also stand out from the pixels round its letters.
std::vector<std::string> layoutFaults(const nlohmann::json& scene, const std::string& root,
                                      const std::vector<Belongs>& boxes, float screenWidth, float screenHeight,
                                      const std::string& screenshot = "");

// The lines a player reads under `root` (named as for layoutFaults): the shown labels whose
// glyphs stand side by side at one height, joined left to right with a space, top line first.
// A caption and its value make one line ("Points 930"); two words a player would read twice
// show so ("Rank Rank 7"), and two whose glyphs all but touch read as one ("Points930").
std::vector<std::string> shownLines(const nlohmann::json& scene, const std::string& root, float screenWidth,
                                    float screenHeight);

}  // namespace e2e
