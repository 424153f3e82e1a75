// The gallery and the picture book in the built game: the status menu's characters row opens the
// gallery over the farm and its exit gives the farm back; the picture-book row opens the chapter
// screen, chapter I opens in the platform reader, a tap on the right half turns its pages with the
// fold, and the reader's close button leaves the chapter screen as it was. Pictures are kept.
#include <gtest/gtest.h>

#include <filesystem>

#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::dumpOf;
using e2e::GameRun;
using e2e::labelWithText;
using e2e::middleOf;

const std::string kFarmSave = e2e::farmSave(5);
constexpr int kStatusWindowTag = 20, kGalleryTag = 81, kBookTag = 63;

TEST(GalleryGame, TheStatusMenuOpensTheGalleryAndThePictureBookWithItsTurningReader) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  game.makeSave(kFarmSave);
  const fs::path farm = dir.path() / "farm.json", menu = dir.path() / "menu.json";
  ASSERT_EQ(game.runScript("frames 120\ndump " + farm.string() + "\n").status, 0);
  const nlohmann::json farmDump = dumpOf(farm);
  const nlohmann::json* status = e2e::findNode(farmDump, "Sprite", kStatusWindowTag);
  ASSERT_NE(status, nullptr) << "no status window on the farm";
  const std::string openMenu = "frames 120\ntap " + middleOf(*status) + "\nwait 1\n";
  ASSERT_EQ(game.runScript(openMenu + "dump " + menu.string() + "\n").status, 0);
  const nlohmann::json menuDump = dumpOf(menu);
  const nlohmann::json* characters = labelWithText(menuDump, "Characters");
  const nlohmann::json* book = labelWithText(menuDump, "Picture book");
  ASSERT_NE(characters, nullptr) << "no characters row in the status menu";
  ASSERT_NE(book, nullptr) << "no picture-book row in the status menu";

  const fs::path gallery = dir.path() / "gallery.json", closed = dir.path() / "closed.json";
  const fs::path galleryPicture = dir.path() / "gallery.png";
  auto r = game.runScript(openMenu + "tap " + middleOf(*characters) + "\nwait 1.5\nscreenshot " + galleryPicture.string() +
                          "\nframes 1\ndump " + gallery.string() + "\ntap 462 302\nwait 1\ndump " + closed.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(r.log.find("CharacterGallaryScene is not built yet"), std::string::npos);
  EXPECT_NE(e2e::findNode(dumpOf(gallery), "CharacterGallaryScene", kGalleryTag), nullptr) << "the gallery did not open";
  EXPECT_GT(fs::file_size(galleryPicture), 1000u);
  EXPECT_EQ(e2e::findNode(dumpOf(closed), "CharacterGallaryScene", kGalleryTag), nullptr) << "the exit left the gallery";

  // Chapter I's button stands left on the upper row; the reader's close button in the top-right corner.
  const fs::path chapters = dir.path() / "chapters.png", spread = dir.path() / "reader.png", turn = dir.path() / "turn.png";
  const fs::path after = dir.path() / "after.json";
  r = game.runScript(openMenu + "tap " + middleOf(*book) + "\nwait 1\nscreenshot " + chapters.string() +
                     "\nframes 1\ntap 80 180\nwait 0.5\nscreenshot " + spread.string() + "\nframes 1\ntap 400 160\nwait 0.2\n" +
                     "screenshot " + turn.string() + "\nframes 1\nwait 1\ntap 467 308\nwait 0.5\ndump " + after.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  for (const fs::path& p : {chapters, spread, turn}) EXPECT_GT(fs::file_size(p), 1000u) << p;
  EXPECT_NE(e2e::findNode(dumpOf(after), "VLUIBookSelectionLayer", kBookTag), nullptr)
      << "closing the reader leaves the chapter screen";
}

}  // namespace
