// The layout checker on small scene dumps, one per kind of fault it must find: each case is a
// screen that reads wrong and the same screen mended, so a check that finds nothing, or too much,
// shows here before it lets a real screen through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Image.h"
#include "LayoutCheck.h"
#include "TestSupport.h"

namespace {

using nlohmann::json;

json label(const std::string& text, std::vector<double> ink, std::vector<int> color = {0, 0, 0}) {
  return {{"kind", "Label"}, {"text", text}, {"box", ink}, {"ink", ink}, {"color", color}, {"opacity", 255}};
}
// A label turned as a sale tag's words hang.
json turned(json label) {
  label["rotation"] = -35;
  return label;
}
json picture(const std::string& frame, std::vector<double> box, json children = json::array()) {
  return {{"kind", "Sprite"}, {"frame", frame}, {"box", box}, {"children", children}};
}
json button(const std::string& frame, std::vector<double> box) {
  return {{"kind", "ImageMenuItem"}, {"box", box}, {"children", json::array({picture(frame, box)})}};
}
json list(std::vector<double> box, std::vector<double> content, json children, const char* direction = "horizontal") {
  return {{"kind", "TableView"}, {"box", box},          {"view", {box[2], box[3]}}, {"direction", direction},
          {"dragging", true},    {"content", content},  {"children", children}};
}
// A shop tab 42 points across at x, with a sale badge when `badge` gives its box.
json tab(const std::string& frame, double x, std::vector<double> badge) {
  json face = picture(frame, {x, 216, 42, 42});
  if (!badge.empty()) face["children"].push_back(picture("sale_icon.png", badge));
  return {{"kind", "ImageMenuItem"}, {"box", {x, 216, 42, 42}}, {"children", json::array({face})}};
}
json scene(json children) { return {{"kind", "Scene"}, {"box", {0, 0, 480, 320}}, {"children", children}}; }

struct Case {
  const char* name;
  json wrong, right;
  const char* fault;  // a word the wrong screen's fault says
};

// Pictures by their art: "frame_back.png" is a plain card, "deco_goldencarrot.png" an item whose
// drawing fills most of it, "deco_crystalcarriage.png" one drawn by its template alone,
// "tick_green.png" a tick as large as the card's item.
const std::vector<Case> kCases = {
    {"text across an item's picture",
     scene({picture("frame_back.png", {0, 0, 110, 128}, {picture("deco_goldencarrot.png", {15, 30, 80, 100}), label("LV 3", {40, 70, 24, 8})})}),
     scene({picture("frame_back.png", {0, 0, 110, 128}, {picture("deco_goldencarrot.png", {15, 30, 80, 100}), label("LV 3", {40, 10, 24, 8})})}),
     "across the picture"},
    {"text across a figure its template draws (no glyph)",
     scene({picture("frame_back.png", {0, 0, 110, 128}, {picture("deco_crystalcarriage.png", {15, 34, 80, 80}), label("Crystal", {35, 70, 40, 8})})}),
     scene({picture("frame_back.png", {0, 0, 110, 128}, {picture("deco_crystalcarriage.png", {15, 34, 80, 80}), label("Crystal", {35, 14, 40, 8})})}),
     "across the picture"},
    {"a picture that hides another's",
     scene({picture("frame_back.png", {0, 0, 110, 128}, {picture("deco_goldencarrot.png", {15, 20, 80, 100}), picture("tick_green.png", {20, 40, 64, 64})})}),
     scene({picture("frame_back.png", {0, 0, 110, 128}, {picture("deco_goldencarrot.png", {15, 20, 80, 100}), picture("tick_green.png", {86, 2, 22, 22})})}),
     "hides"},
    {"text a list that cannot scroll cuts at its edge",
     scene({list({0, 0, 300, 128}, {300, 128}, {picture("frame_back.png", {240, 0, 110, 128}), label("Roll Cake", {270, 60, 50, 8})})}),
     scene({list({0, 0, 300, 128}, {350, 128}, {picture("frame_back.png", {180, 0, 110, 128}), label("Roll Cake", {210, 60, 50, 8})})}),
     "cannot scroll"},
    {"text a list cuts at its edge at rest, though it scrolls",
     scene({list({0, 0, 300, 128}, {400, 128}, {picture("frame_back.png", {240, 0, 110, 128}), label("A chest of jewels", {250, 100, 90, 8})})}),
     scene({list({0, 0, 300, 128}, {400, 128}, {picture("frame_back.png", {180, 0, 110, 128}), label("A chest of jewels", {190, 100, 90, 8})})}),
     "at rest"},
    {"text a list's lower edge cuts at rest, though it scrolls up and down",
     scene({list({0, 40, 300, 180}, {300, 400},
                 {picture("friend_UI.png", {5, 30, 290, 36}), label("804942", {200, 36, 58, 11.5})}, "vertical")}),
     scene({list({0, 40, 300, 180}, {300, 400},
                 {picture("friend_UI.png", {5, 42, 290, 36}), label("804942", {200, 54, 58, 11.5})}, "vertical")}),
     "top or bottom edge of its list at rest"},
    {"a list's text under the frame's border drawn over it",
     scene({list({0, 0, 480, 128}, {600, 128}, {picture("frame_back.png", {350, 0, 110, 128}), label("Crystal Carriage", {380, 20, 90, 8})}),
            picture("border_right.png", {462, 0, 18, 320})}),
     scene({list({0, 0, 480, 128}, {600, 128}, {picture("frame_back.png", {340, 0, 110, 128}), label("Crystal Carriage", {350, 20, 90, 8})}),
            picture("border_right.png", {462, 0, 18, 320})}),
     "frame's border"},
    {"a scroll hint over a card's words",
     scene({list({0, 0, 480, 128}, {600, 128}, {picture("frame_back.png", {350, 0, 110, 128}), label("LV 4", {400, 60, 24, 8})}),
            picture("next01.png", {390, 40, 64, 64})}),
     scene({list({0, 0, 420, 128}, {600, 128}, {picture("frame_back.png", {300, 0, 110, 128}), label("LV 4", {340, 60, 24, 8})}),
            picture("next01.png", {420, 40, 56, 56})}),
     "the hint"},
    {"a badge over words",
     scene({picture("frame_back.png", {0, 0, 110, 128}, {label("Cheesecake", {20, 100, 60, 8}), picture("sale_icon.png", {60, 90, 40, 40})})}),
     scene({picture("frame_back.png", {0, 0, 110, 128}, {label("Cheesecake", {10, 100, 50, 8}), picture("sale_icon.png", {64, 84, 40, 40})})}),
     "the badge"},
    {"a character's card with a blank name strip",
     scene({picture("card_mirel.png", {100, 100, 80, 110})}),
     scene({picture("card_mirel.png", {100, 100, 80, 110}, {label("Mirel", {120, 112, 40, 10}, {255, 255, 255})})}),
     "no name"},
    {"a card's name strip under the bar drawn over its list's lower edge",
     scene({list({25, 25, 248, 214}, {248, 840},
                 {picture("card_back.png", {30, 30, 60, 75}, {label("Not met", {36, 40, 35, 6}, {255, 255, 255})})}, "vertical"),
            picture("card_overlay_bottom.png", {25, 25, 248, 14})}),
     scene({list({25, 39, 248, 186}, {248, 840},
                 {picture("card_back.png", {30, 40, 60, 75}, {label("Not met", {36, 50, 35, 6}, {255, 255, 255})})}, "vertical"),
            picture("card_overlay_bottom.png", {25, 25, 248, 14})}),
     "has its name strip"},
    {"a badge's words over the rim of its ball",
     scene({picture("sale_percent_icon.png", {100, 100, 48, 48}, {label("30% off !", {110, 108, 36, 30}, {255, 255, 255})})}),
     scene({picture("sale_percent_icon.png", {100, 100, 48, 48}, {label("30% off !", {112, 114, 24, 20}, {255, 255, 255})})}),
     "rim"},
    {"a badge's turned words off the rim of its ball",
     scene({picture("sale_percent_icon.png", {100, 100, 40, 40},
                    {turned(label("30% off !", {108, 104, 40, 30}, {255, 255, 255}))})}),
     scene({picture("sale_percent_icon.png", {100, 100, 40, 40},
                    {turned(label("30% off !", {108, 106, 26, 28}, {255, 255, 255}))})}),
     "off the rim"},
    {"a picture that hides another's, seen or under a window's board",
     scene({picture("deco_goldencarrot.png", {15, 20, 80, 100}), picture("tick_green.png", {20, 40, 64, 64})}),
     scene({picture("deco_goldencarrot.png", {15, 20, 80, 100}), picture("tick_green.png", {20, 40, 64, 64}),
            picture("quest_menu.png", {0, 0, 440, 300})}),
     "hides"},
    {"a tab's sale badge over the tab beside it, drawn after it",
     scene({json{{"kind", "Menu"}, {"box", {0, 0, 480, 320}}, {"children", {tab("tables_icon.png", 250, {277, 214, 42, 42}),
                                                                             tab("gates_fences_icon.png", 313, {})}}}}),
     scene({json{{"kind", "Menu"}, {"box", {0, 0, 480, 320}}, {"children", {tab("tables_icon.png", 250, {276, 218, 21, 21}),
                                                                             tab("gates_fences_icon.png", 313, {})}}}}),
     "covers the button gates_fences_icon.png"},
    {"buttons drawn on each other",
     scene({json{{"kind", "Menu"}, {"box", {0, 0, 480, 320}}, {"children", {button("button_01.png", {100, 100, 110, 26}), button("s_menu_map.png", {150, 60, 64, 64})}}}}),
     scene({json{{"kind", "Menu"}, {"box", {0, 0, 480, 320}}, {"children", {button("button_01.png", {100, 130, 110, 26}), button("s_menu_map.png", {150, 60, 64, 64})}}}}),
     "overlaps the button"},
};

TEST(LayoutCheck, FindsEachKindOfFaultAndPassesTheMendedScreen) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto wrong = e2e::layoutFaults(c.wrong, "", {}, 480, 320);
    ASSERT_FALSE(wrong.empty());
    // A fault of the kind is among those found (a badge over words also runs over their edge).
    std::string found;
    for (const std::string& f : wrong) found += "  " + f + "\n";
    EXPECT_NE(found.find(c.fault), std::string::npos) << found;
    const auto right = e2e::layoutFaults(c.right, "", {}, 480, 320);
    EXPECT_TRUE(right.empty()) << right.front();
  }
}

// A popup's close button over its opener's: checked over the whole scene, not only the window
// in front, unless the popup's opaque face hides the opener's.
TEST(LayoutCheck, CloseButtonsOfTwoWindowsMustNotLieOverEachOther) {
  auto window = [](int tag, json children) {
    return json{{"kind", "Layer"}, {"tag", tag}, {"box", {0, 0, 480, 320}}, {"children", children}};
  };
  auto menu = [](json b) { return json{{"kind", "Menu"}, {"box", {0, 0, 480, 320}}, {"children", {b}}}; };
  const json opener = window(1, {menu(button("exit_button.png", {432, 273, 40, 40}))});
  const json over = scene({opener, window(2, {menu(button("exit_button_sm.png", {420, 262, 30, 30}))})});
  const auto faults = e2e::layoutFaults(over, "Layer#2", {}, 480, 320);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults.front().find("close button"), std::string::npos) << faults.front();
  EXPECT_TRUE(e2e::layoutFaults(scene({opener, window(2, {menu(button("exit_button_sm.png", {398, 240, 30, 30}))})}), "Layer#2", {},
                                480, 320)
                  .empty());
  // The popup's face covers the opener's button: only one is seen.
  EXPECT_TRUE(e2e::layoutFaults(scene({opener, window(2, {picture("quest_menu.png", {0, 0, 480, 320}),
                                                          menu(button("exit_button_sm.png", {420, 262, 30, 30}))})}),
                                "Layer#2", {}, 480, 320)
                  .empty());
}

// Black text on a black silhouette and on a cream card, read from the screen's pixels (two pixels
// a point, as the retina phone draws).
TEST(LayoutCheck, TextMustStandOutFromThePixelsRoundIt) {
  testsupport::ScratchDir dir;
  resbuild::Image shot{960, 640, std::vector<uint32_t>(960 * 640, resbuild::rgba(250, 235, 200, 255))};
  // A black silhouette over points x 100..200, y 200..260 (y up), with black glyph strokes in it
  // and on the cream beside it.
  for (int y = 120; y < 240; ++y)
    for (int x = 200; x < 400; ++x) shot.pixels[size_t(y) * 960 + x] = resbuild::rgba(12, 12, 12, 255);
  for (int y = 160; y < 180; ++y)
    for (int x = 600; x < 700; x += 6) shot.pixels[size_t(y) * 960 + x] = shot.pixels[size_t(y) * 960 + x + 1] = resbuild::rgba(0, 0, 0, 255);
  const std::filesystem::path png = dir.path() / "shot.png";
  const std::vector<uint8_t> bytes = resbuild::encodePNG(shot);
  std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  const auto onSilhouette = e2e::layoutFaults(scene({label("Locked", {120, 230, 40, 10})}), "", {}, 480, 320, png.string());
  ASSERT_EQ(onSilhouette.size(), 1u);
  EXPECT_NE(onSilhouette.front().find("cannot be read"), std::string::npos) << onSilhouette.front();
  EXPECT_TRUE(e2e::layoutFaults(scene({label("Locked", {300, 230, 40, 10})}), "", {}, 480, 320, png.string()).empty());
  // White text on the silhouette reads.
  EXPECT_TRUE(e2e::layoutFaults(scene({label("Locked", {120, 230, 40, 10}, {255, 255, 255})}), "", {}, 480, 320, png.string()).empty());
}

// A caption and its value on one line read as two words when a space's room lies between their
// glyphs, and as one word when the value runs up to the caption.
TEST(LayoutCheck, WordsWhoseGlyphsTouchReadAsOne) {
  struct Row {
    double valueLeft;
    const char* reads;
  };
  for (const Row& row : {Row{160, "Points 930"}, Row{131, "Points930"}, Row{129.5, "Points930"}}) {
    SCOPED_TRACE(row.reads);
    const json shown = scene({label("Points", {70, 150, 60, 14}), label("930", {row.valueLeft, 150, 36, 14})});
    EXPECT_EQ(e2e::shownLines(shown, "", 480, 320), std::vector<std::string>{row.reads});
  }
}

}  // namespace
