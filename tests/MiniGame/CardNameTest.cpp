// Every guest's name on its result card reads on that card: each guest in turn is the event's
// guest of a paid round, the round is left, and the result's card, drawn untinted as the event
// rounds draw it, is checked as the layout test checks a screen (the name's letters stand out
// from what is drawn round them) at both phone widths.
#include <filesystem>
#include <string>

#include "LayoutCheck.h"
#include "MiniGameFixture.h"
#include "engine/Renderer.h"

namespace {

class CardNameTest : public MiniGameFixture {
 protected:
  // The packaged event with another guest.
  void useEventGuest(int charaId) {
    useEvent();
    fnd::Value record = st()->limitedEventInfo().front();
    record.mutableDict()->set("chara_id", fnd::Value(charaId));
    st()->setLimitedEventInfo(fnd::Array{record});
  }
  void useDevice(const char* name) {
    scene = nullptr;
    eng::Director& d = eng::Director::shared();
    d.reset();
    eng::DeviceProfile p;
    ASSERT_TRUE(eng::DeviceProfile::byName(name, p));
    d.configure(p);
    d.enableRetina(true);
  }
};

std::filesystem::path shots() {
  const std::filesystem::path out = std::filesystem::path(MIREL_BINARY_DIR) / "screenshots" / "card_names";
  std::filesystem::create_directories(out);
  return out;
}

}  // namespace

TEST_F(CardNameTest, EveryGuestsNameReadsOnItsCardAtBothPhoneWidths) {
  std::vector<std::pair<int, std::string>> guests;
  for (const fnd::Value& row : plist->getPlistArray("CharaMirel"))
    if (row.get("chara_type").intValue() == 1) guests.emplace_back(row.get("id").intValue(), row.get("name_en").stringValue());
  ASSERT_GT(guests.size(), 20u);
  for (const char* device : {"phone-retina", "phone-568"}) {
    for (const auto& [id, name] : guests) {
      SCOPED_TRACE(name + " at " + device);
      useDevice(device);
      useEventGuest(id);
      VivavIzazid* r = startRound(2);
      ASSERT_TRUE(r);
      ASSERT_EQ(r->charaArray().size(), 1u);
      ASSERT_EQ(r->charaArray()[0]->charaId(), id);
      r->resignCallBack();
      seconds(1.2);
      eng::Director& d = eng::Director::shared();
      // No game server answers here: the connection notice's OK closes it, as a player does.
      up(down(1, {d.winSize().width / 2, 110}).get());
      seconds(0.5);
      eng::SoftwareRenderer sr(d.winSize(), d.contentScaleFactor());
      sr.beginFrame({0, 0, 0, 255});
      d.drawScene(sr);
      sr.endFrame();
      const std::string stem = (shots() / (std::to_string(id) + "-" + device)).string();
      ASSERT_TRUE(sr.capturePNG(stem + ".png"));
      const nlohmann::json dump = nlohmann::json::parse(d.runningScene()->dumpJsonText(0));
      // The name is shown, and no fault of the result names it.
      bool shown = false;
      for (const std::string& line : e2e::shownLines(dump, "GameOver", d.winSize().width, d.winSize().height))
        shown = shown || line.find(name) != std::string::npos;
      EXPECT_TRUE(shown) << "no card reads \"" << name << "\"";
      for (const std::string& fault :
           e2e::layoutFaults(dump, "GameOver", {}, d.winSize().width, d.winSize().height, stem + ".png"))
        EXPECT_EQ(fault.find("\"" + name + "\""), std::string::npos) << fault;
    }
  }
}
