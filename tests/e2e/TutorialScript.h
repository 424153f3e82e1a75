#pragma once
// The tutorial played by taps alone, from the title to the farm handed over, as a script of the
// built game; each step leaves a picture (and, when asked, a scene dump) named after it.
#include <filesystem>
#include <string>

namespace e2e {

namespace fs = std::filesystem;

// The taps of the tutorial, on a phone (engine points, origin bottom left). They are points of
// the narrower phone (480 wide); on a wider one, a tap on the farm (which opens centred), on a
// window centred on the screen, or on the placement tool bar (centred under the item placed),
// moves right by half the extra width,
// and a tap on a button kept at the screen's right edge by the whole extra width.
class TutorialScript {
 public:
  explicit TutorialScript(fs::path pictures, float screenWidth = kNarrowWidth)
      : pictures_(std::move(pictures)), centredShift_((screenWidth - kNarrowWidth) / 2) {}
  TutorialScript& line(const std::string& l) {
    text_ += l + "\n";
    return *this;
  }
  TutorialScript& tap(float x, float y, double thenWait) {
    return line("tap " + std::to_string(x) + " " + std::to_string(y)).line("wait " + std::to_string(thenWait));
  }
  // A tap on a window centred on the screen (or on the tool bar under a centred item).
  TutorialScript& tapCentred(float x, float y, double thenWait) { return tap(x + centredShift_, y, thenWait); }
  // A tap on a button kept at the screen's right edge.
  TutorialScript& tapRight(float x, float y, double thenWait) { return tap(x + 2 * centredShift_, y, thenWait); }
  // Taps in the story's dialogue until its sentences are read (a tap completes a sentence, the
  // next one shows the next sentence; spare taps fall on the farm).
  TutorialScript& story(int taps, double pace = 0.6) {
    for (int i = 0; i < taps; ++i) tapCentred(240, 100, pace);
    return *this;
  }
  TutorialScript& wait(double s) { return line("wait " + std::to_string(s)); }
  // A picture of the step (and, with a dump folder, the scene as JSON beside it); with no
  // picture folder, the taps alone (a bench's play).
  TutorialScript& shot(const std::string& name) {
    ++shots_;
    if (pictures_.empty()) return *this;
    line("screenshot " + (pictures_ / (number() + "_" + name + ".png")).string());
    if (!dumps_.empty()) line("dump " + (dumps_ / (name + ".json")).string());
    return *this;
  }
  // Each later step's scene is dumped into the folder as "<step name>.json".
  TutorialScript& dumpingInto(fs::path folder) {
    dumps_ = std::move(folder);
    return *this;
  }
  const std::string& text() const { return text_; }

  // The title, and Play: through the clock check and the transition into the farm.
  TutorialScript& fromTheTitle() {
    line("frames 60").shot("title");
    return tap(48, 46, 8);
  }
  // The opening, the tree, the land expansion, up to the planting step's shop button.
  TutorialScript& toThePlantingStep() {
    line("frames 120").shot("opening_story");
    story(10, 0.8).wait(1).shot("tree_arrow");
    tapCentred(264, 188, 1).shot("tree_harvested").wait(4).shot("expansion_story");
    story(8).wait(1).shot("expansion_arrow");
    tapCentred(420, 85, 1.5).shot("expansion_window");
    tapCentred(403, 41, 1).shot("expansion_confirm").tapCentred(288, 108, 1).shot("land_bought").wait(4.5);
    return story(8).wait(1).shot("shop_button");
  }
  // From the shop button to the tutorial's quest button.
  TutorialScript& toTheQuestButton() {
    tapRight(452, 28, 1.5).shot("market");
    tapCentred(67, 190, 1.5).shot("placing_seeds");
    tapCentred(269, 91, 2).shot("planting").wait(12).shot("speed_up_story");
    story(6).wait(1).shot("speed_up_arrow");
    // The farm has scrolled towards the land bought, in the screen's middle: its field follows the
    // centred windows (a little short of them, well inside the field).
    tapCentred(245, 190, 1.5).shot("crop_window");
    tapCentred(440, 44, 1.5).shot("sped_up").wait(4.5);
    return story(6).wait(1).shot("quest_button");
  }
  // From the shop button to the finished tutorial.
  TutorialScript& toTheEnd() {
    toTheQuestButton();
    tap(30, 200, 1.5).shot("quest_list").wait(4).shot("quest_list_story");
    story(5).wait(1).shot("quest_list_open");
    tapCentred(316, 210, 1).shot("quest_read");
    tapCentred(316, 210, 1.5).shot("last_quest_done").wait(5).shot("level_up");
    // The level-up popup's close button stands at its picture's corner, centred with it.
    tapCentred(458, 300, 1.5).shot("closing_story");
    return story(7).wait(2).shot("farm_handed_over");
  }

 private:
  std::string number() const { return (shots_ < 10 ? "0" : "") + std::to_string(shots_); }
  static constexpr float kNarrowWidth = 480;
  fs::path pictures_, dumps_;
  float centredShift_;
  std::string text_;
  int shots_ = 0;
};

}  // namespace e2e
