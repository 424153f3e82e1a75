// Frame lists in the four formats, written here as XML property lists, read by the frame cache.
#include <gtest/gtest.h>

#include <fstream>

#include "HeadlessScene.h"
#include "RenderTestSupport.h"
#include "TestSupport.h"
#include "engine/Animation.h"
#include "engine/Director.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Renderer.h"

using namespace eng;

namespace {

// Wraps ready-made frame entries in a complete property list. The frames text goes in as it is, so
// callers pass whole key and dict pairs. An empty textureFile leaves the textureFileName key out
// altogether, which makes the loader fall back on the list's own name.
std::string plistXML(const std::string& frames, int format, const std::string& textureFile) {
  std::string meta = "<key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) + "</integer>";
  if (!textureFile.empty()) meta += "<key>textureFileName</key><string>" + textureFile + "</string>";
  meta += "</dict>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
         "</dict>" + meta + "</dict></plist>\n";
}

// A 16 x 16 PNG written through the renderer's PNG writer.
void writeAtlas(const std::filesystem::path& p) {
  // ASSERT_TRUE returns from this helper only, so a caller runs on after a failed write. When the
  // call comes from SetUp, gtest still skips the test body.
  ASSERT_TRUE(writeTestPNG(p, std::vector<uint8_t>(16 * 16 * 4, 200), 16, 16));
}

// One format's spelling of the frame. Only rotated differs in what is expected; the other expected
// values are shared by all the cases and stand in the test loop.
struct FormatCase {
  int format;
  std::string frame;   // the "a.png" entry
  bool rotated;
};

// The caches, the director and the search paths are shared by the whole process, so each test
// starts from emptied frame and texture caches and leaves nothing behind for the next.
class FrameList : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::resetPhoneDirector();
    // Bare names such as "atlas.png" resolve in the scratch directory from here on; the tests load
    // their lists by such names.
    setResourceSearchPaths({dir.path()});
    writeAtlas(dir / "atlas.png");
    FrameCache::shared().removeAll();
    TextureCache::shared().removeAll();
  }
  void TearDown() override {
    FrameCache::shared().removeAll();
    TextureCache::shared().removeAll();
    AnimationCache::shared().removeAll();
    setResourceSearchPaths({});
  }
  void write(const std::string& name, const std::string& text) { testsupport::writeFile(dir / name, text); }
  testsupport::ScratchDir dir;
};

}  // namespace

TEST_F(FrameList, FormatsZeroToThree) {
  // The same frame told four ways: rect (1,2) 3 x 4, offset (1,-1), original size 7 x 8. Format 0
  // gives its original height as -8 and must still come out as 8, so the sign is dropped. Formats
  // 0 and 1 carry no rotation key and must read as not rotated.
  const FormatCase cases[] = {
      {0,
       "<key>a.png</key><dict><key>x</key><integer>1</integer><key>y</key><integer>2</integer>"
       "<key>width</key><integer>3</integer><key>height</key><integer>4</integer>"
       "<key>offsetX</key><real>1</real><key>offsetY</key><real>-1</real>"
       "<key>originalWidth</key><integer>7</integer><key>originalHeight</key><integer>-8</integer></dict>",
       false},
      {1,
       "<key>a.png</key><dict><key>frame</key><string>{{1,2},{3,4}}</string><key>offset</key><string>{1,-1}</string>"
       "<key>sourceSize</key><string>{7,8}</string></dict>",
       false},
      {2,
       "<key>a.png</key><dict><key>frame</key><string>{{1, 2}, {3, 4}}</string><key>offset</key><string>{1,-1}</string>"
       "<key>rotated</key><true/><key>sourceSize</key><string>{7,8}</string></dict>",
       true},
      {3,
       "<key>a.png</key><dict><key>aliases</key><array><string>alias.png</string></array>"
       "<key>spriteOffset</key><string>{1,-1}</string><key>spriteSize</key><string>{3,4}</string>"
       "<key>spriteSourceSize</key><string>{7,8}</string><key>textureRect</key><string>{{1,2},{3,4}}</string>"
       "<key>textureRotated</key><true/></dict>",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    std::string name = "f" + std::to_string(c.format) + ".plist";
    write(name, plistXML(c.frame, c.format, "atlas.png"));
    // A fatal failure here ends the whole test, not just this format, since the frame looked up
    // next would be missing.
    ASSERT_TRUE(FrameCache::shared().addSpriteFramesWithFile(name));
    SpriteFrame* f = FrameCache::shared().spriteFrameByName("a.png");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->rectInPixels(), Rect(1, 2, 3, 4));
    EXPECT_EQ(f->offsetInPixels(), (Vec2{1, -1}));
    EXPECT_EQ(f->originalSizeInPixels(), (Size{7, 8}));
    EXPECT_EQ(f->rotated(), c.rotated);
    EXPECT_EQ(f->name(), "a.png");
    ASSERT_NE(f->texture(), nullptr);
    EXPECT_EQ(f->texture()->pixelSize(), (Size{16, 16}));
    // Only the format 3 entry lists an alias. It must give the very same frame object, not an
    // equal copy.
    if (c.format == 3) {
      EXPECT_EQ(FrameCache::shared().spriteFrameByName("alias.png"), f);
    }
    // All four lists define "a.png", so the frame has to go before the next round, or a later
    // format could be checked against an earlier one's frame. The alias has to leave with it.
    FrameCache::shared().removeSpriteFramesFromFile(name);
    EXPECT_EQ(FrameCache::shared().spriteFrameByName("a.png"), nullptr);
    EXPECT_EQ(FrameCache::shared().spriteFrameByName("alias.png"), nullptr);
  }
}

TEST_F(FrameList, TextureNamesAndDamagedEntries) {
  std::string good = "<key>ok.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string></dict>";
  // "bad.png" has three numbers where a rect needs four; "neg.png" has four, but a negative width.
  std::string bad = "<key>bad.png</key><dict><key>frame</key><string>{{0,0},{4}}</string></dict>"
                    "<key>neg.png</key><dict><key>frame</key><string>{{0,0},{-4,4}}</string></dict>";
  // No texture named: the list's own name with ".png".
  write("atlas.plist", plistXML(good + bad, 1, ""));
  ASSERT_TRUE(FrameCache::shared().addSpriteFramesWithFile("atlas.plist"));
  EXPECT_NE(FrameCache::shared().spriteFrameByName("ok.png"), nullptr);
  EXPECT_EQ(FrameCache::shared().spriteFrameByName("bad.png"), nullptr);  // skipped, the rest kept
  EXPECT_EQ(FrameCache::shared().spriteFrameByName("neg.png"), nullptr);
  // The entry has no sourceSize, so the original size comes from the 4 x 4 rect.
  EXPECT_EQ(FrameCache::shared().spriteFrameByName("ok.png")->originalSizeInPixels(), (Size{4, 4}));

  // The texture given by the caller wins over the metadata.
  writeAtlas(dir / "other.png");
  // The metadata names a picture that does not exist, so the load below can only succeed through
  // the caller's name.
  write("named.plist", plistXML("<key>n.png</key><dict><key>frame</key><string>{{0,0},{2,2}}</string></dict>", 2,
                                "missing.png"));
  ASSERT_TRUE(FrameCache::shared().addSpriteFramesWithFile("named.plist", "other.png"));
  EXPECT_NE(FrameCache::shared().spriteFrameByName("n.png")->texture()->key().find("other.png"), std::string::npos);

  // A list whose texture is missing, an unknown format, a file that is not a frame list.
  write("lost.plist", plistXML(good, 1, "missing.png"));
  // Entry and texture are both good here, which leaves format 7 as the only reason to refuse the
  // list.
  write("future.plist", plistXML(good, 7, "atlas.png"));
  write("junk.plist", "not a plist {{{");
  // The return values are what counts: "ok.png" is still cached from atlas.plist, so looking it up
  // would prove nothing.
  EXPECT_FALSE(FrameCache::shared().addSpriteFramesWithFile("lost.plist"));
  EXPECT_FALSE(FrameCache::shared().addSpriteFramesWithFile("future.plist"));
  EXPECT_FALSE(FrameCache::shared().addSpriteFramesWithFile("junk.plist"));
  EXPECT_FALSE(FrameCache::shared().addSpriteFramesWithFile("nowhere.plist"));
}

TEST_F(FrameList, LoadedOnceAndRetinaSuffix) {
  // Both lists define "s.png" with different sizes, 4 x 2 here and 8 x 4 in the @2x list, so the
  // size of the cached frame tells which file was read.
  write("s.plist", plistXML("<key>s.png</key><dict><key>frame</key><string>{{0,0},{4,2}}</string></dict>", 1, "atlas.png"));
  write("s@2x.plist", plistXML("<key>s.png</key><dict><key>frame</key><string>{{0,0},{8,4}}</string></dict>", 1, "atlas@2x.png"));
  ASSERT_TRUE(writeTestPNG(dir / "atlas@2x.png", std::vector<uint8_t>(32 * 32 * 4, 90), 32, 32));
  Director& d = Director::shared();
  DeviceProfile retina;
  DeviceProfile::byName("phone-retina", retina);
  d.configure(retina);
  d.setResourceSuffixes({"@2x", "", "@2x"});
  ASSERT_TRUE(d.enableRetina(true));
  ASSERT_TRUE(FrameCache::shared().addSpriteFramesWithFile("s.plist"));
  SpriteFrame* f = FrameCache::shared().spriteFrameByName("s.png");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->rectInPixels().size, (Size{8, 4}));
  EXPECT_EQ(f->rect().size, (Size{4, 2}));  // points: the @2x art at scale 2
  // With no sourceSize the original size follows the rect, 8 x 4 pixels, and is halved to points
  // in the same way.
  EXPECT_EQ(f->originalSize(), (Size{4, 2}));
  // Removing a frame by name does not make the cache forget that its list was loaded. The second
  // add therefore succeeds without bringing the frame back.
  FrameCache::shared().removeSpriteFrameByName("s.png");
  ASSERT_TRUE(FrameCache::shared().addSpriteFramesWithFile("s.plist"));  // already loaded: not read again
  EXPECT_EQ(FrameCache::shared().spriteFrameByName("s.png"), nullptr);
  // The suffixes live in the shared director and TearDown does not touch them.
  d.setResourceSuffixes({});
}

// Frames let go because nothing used them come back when their list is asked for again (a
// window opened a second time finds its pictures); frames still held stay as they are.
TEST_F(FrameList, UnusedFramesLetGoAreReadAgain) {
  write("u.plist", plistXML("<key>a.png</key><dict><key>frame</key><string>{{0,0},{4,2}}</string></dict>"
                            "<key>b.png</key><dict><key>frame</key><string>{{4,0},{4,2}}</string></dict>",
                            1, "atlas.png"));
  ASSERT_TRUE(writeTestPNG(dir / "atlas.png", std::vector<uint8_t>(16 * 16 * 4, 90), 16, 16));
  FrameCache& cache = FrameCache::shared();
  ASSERT_TRUE(cache.addSpriteFramesWithFile("u.plist"));
  // The reference held here is what keeps "b.png" in use when removeUnused runs; "a.png" has no
  // holder outside the cache and goes.
  fnd::RefPtr<SpriteFrame> held = cache.spriteFrameByName("b.png");
  ASSERT_TRUE(held);
  cache.removeUnused();
  EXPECT_EQ(cache.spriteFrameByName("a.png"), nullptr);
  EXPECT_EQ(cache.spriteFrameByName("b.png"), held.get());
  // Unlike a frame removed by name, one dropped by removeUnused makes the same list worth reading
  // again.
  ASSERT_TRUE(cache.addSpriteFramesWithFile("u.plist"));
  ASSERT_NE(cache.spriteFrameByName("a.png"), nullptr);
  EXPECT_EQ(cache.spriteFrameByName("a.png")->rect().size, (Size{4, 2}));
  EXPECT_NE(cache.spriteFrameByName("b.png"), nullptr);
}

TEST_F(FrameList, AnimationsFromCachedFrames) {
  write("anim.plist",
        plistXML("<key>w01.png</key><dict><key>frame</key><string>{{0,0},{2,2}}</string></dict>"
                 "<key>w02.png</key><dict><key>frame</key><string>{{2,0},{2,2}}</string></dict>",
                 1, "atlas.png"));
  ASSERT_TRUE(FrameCache::shared().addSpriteFramesWithFile("anim.plist"));
  // The second argument is the time per frame, so the two frames that are found give 0.1 + 0.1 =
  // 0.2 seconds below. The failed add must not lengthen it.
  auto walk = Animation::create({}, 0.1f);
  EXPECT_TRUE(walk->addSpriteFrameWithName("w01.png"));
  EXPECT_FALSE(walk->addSpriteFrameWithName("w03.png"));  // missing: skipped
  EXPECT_TRUE(walk->addSpriteFrameWithName("w02.png"));
  EXPECT_EQ(walk->frames().size(), 2u);
  EXPECT_FLOAT_EQ(walk->duration(), 0.2f);
  AnimationCache::shared().addAnimation(walk, "mirel_walk");
  auto again = Animation::create({FrameCache::shared().spriteFrameByName("w01.png")}, 0.5f);
  AnimationCache::shared().addAnimation(again, "mirel_walk");  // replaces
  EXPECT_EQ(AnimationCache::shared().animationByName("mirel_walk"), again.get());
  // Still one entry after two adds under one name. The exact count needs the cache empty at the
  // start, which is how TearDown leaves it.
  EXPECT_EQ(AnimationCache::shared().count(), 1u);
  AnimationCache::shared().removeAnimationByName("mirel_walk");
  EXPECT_EQ(AnimationCache::shared().animationByName("mirel_walk"), nullptr);
}

// A plain TEST, as parsing needs neither files nor the director. The last argument is how many
// numbers the text must hold, no more and no fewer.
TEST(FrameGeometry, Texts) {
  float v[4];
  EXPECT_TRUE(parseGeometry("{{1,2},{3,4}}", v, 4));
  EXPECT_EQ(v[3], 4);
  // Spaces around numbers and exponents are accepted: 2e1 reads as 20.
  EXPECT_TRUE(parseGeometry("{ -1.5 , 2e1 }", v, 2));
  EXPECT_EQ(v[0], -1.5f);
  EXPECT_EQ(v[1], 20);
  EXPECT_FALSE(parseGeometry("{1,2,3}", v, 2));
  EXPECT_FALSE(parseGeometry("{1}", v, 2));
  EXPECT_FALSE(parseGeometry("{a,b}", v, 2));
  // Common number parsers accept "nan"; a geometry must not.
  EXPECT_FALSE(parseGeometry("{nan,1}", v, 2));
  // Numbers of any length read whole; a number with more after it is refused.
  EXPECT_TRUE(parseGeometry("{12.500000000000000000000000000000000000001,0.25}", v, 2));
  EXPECT_EQ(v[0], 12.5f);
  EXPECT_EQ(v[1], 0.25f);
  EXPECT_FALSE(parseGeometry("{1.5x,2}", v, 2));
  EXPECT_FALSE(parseGeometry("{1.000000000000000000000000000000000000005x,2}", v, 2));
  // The length is given because a view made from the bare literal would end at the zero byte. The
  // six characters are {, 1, the zero byte, the comma, 2 and }, and the zero counts as text after
  // the number.
  EXPECT_FALSE(parseGeometry(std::string_view("{1\0,2}", 6), v, 2));
}

// A picture of a file left unused gives its pixels back, and they come again from the file,
// the same, when it is next needed; a picture listed in every frame keeps them, even in frames
// that are not rasterized again; a picture made in memory keeps them always.
TEST_F(FrameList, UnusedPicturesGiveTheirPixelsBackAndMakeThemAgain) {
  std::vector<uint8_t> rgba(16 * 16 * 4);
  // A varied pattern, so that pixels read again wrongly or left blank would not match the copy
  // taken below. Flat colour would hide shifted rows.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7);
  ASSERT_TRUE(writeTestPNG(dir / "idle.png", rgba, 16, 16));
  TextureCache& cache = TextureCache::shared();
  Texture* idle = cache.addImage("idle.png");
  Texture* shown = cache.addImage("atlas.png");
  ASSERT_TRUE(idle && shown);
  // A copy of all 16 x 16 = 256 pixels, since the buffer behind the pointer is given up when the
  // picture is released.
  const std::vector<uint32_t> before(idle->pixels(), idle->pixels() + 256);
  Texture* made = cache.addTexture("made", Texture::create(Image{2, 2, std::vector<uint32_t>(4, 0xff00ff00u)}).get());

  auto scene = Scene::create();
  auto sprite = Sprite::createWithTexture(shown);
  sprite->setPosition({40, 40});
  scene->addChild(sprite);
  Director::shared().runWithScene(scene);
  SoftwareRenderer r(Director::shared().winSize(), 1);
  // The scene never changes, so later frames need not be rasterized. The picture on show must
  // count as used all the same.
  r.setSkipUnchangedFrames(true);
  // The bound is inclusive, which gives 2 * kReleaseEvery + 1 frames.
  for (uint64_t i = 0; i <= 2 * TextureCache::kReleaseEvery; ++i) {  // released at the first count past the time
    r.beginFrame({0, 0, 0, 255});
    Director::shared().tick(1.0 / 60, &r);
    r.endFrame();
  }
  // Has to be asked before pixels() is called on idle, because that call reads the pixels back in.
  // The check after the comparison confirms it did.
  EXPECT_FALSE(idle->pixelsReady());
  EXPECT_TRUE(shown->pixelsReady());
  EXPECT_TRUE(made->pixelsReady());
  EXPECT_EQ(std::vector<uint32_t>(idle->pixels(), idle->pixels() + 256), before);
  EXPECT_TRUE(idle->pixelsReady());
  // Released by hand, a picture's row runs are made again too.
  const std::vector<uint8_t> runs(idle->rowRuns(3).right, idle->rowRuns(3).right + 32);
  // True for a picture that can be read again from its file; the one made in memory answers false
  // below, having nothing to come back from.
  ASSERT_TRUE(idle->releasePixels());
  EXPECT_EQ(std::vector<uint8_t>(idle->rowRuns(3).right, idle->rowRuns(3).right + 32), runs);
  EXPECT_FALSE(made->releasePixels());
}

// Lists and pictures read ahead are the ones read when asked for: the same frames on the same
// pixels. A name that resolves to another file by the time it is asked for is read from that file.
TEST_F(FrameList, ListsAndPicturesReadAheadAreTheOnesReadWhenAskedFor) {
  std::vector<uint8_t> pixels(16 * 16 * 4);
  // A row is 64 bytes, so i / 64 adds the row number. Without it the pattern would repeat every
  // four rows: row 4 would start at 0 like row 0, where now it starts at 4.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 + i / 64);
  ASSERT_TRUE(writeTestPNG(dir / "ahead.png", pixels, 16, 16));
  const std::string frame = "<key>a.png</key><dict><key>frame</key><string>{{1,2},{3,4}}</string></dict>";
  write("ahead.plist", plistXML(frame, 1, "ahead.png"));
  // Same file names as in dir, but another frame name and a flat picture, so both the frame and
  // its texels tell which directory was read.
  testsupport::ScratchDir other;
  ASSERT_TRUE(writeTestPNG(other / "ahead.png", std::vector<uint8_t>(16 * 16 * 4, 90), 16, 16));
  testsupport::writeFile(other / "ahead.plist",
                         plistXML("<key>b.png</key><dict><key>frame</key><string>{{5,6},{7,8}}</string></dict>", 1, "ahead.png"));

  // Holds copies of what a load gave, to be compared after the caches are emptied. An empty frames
  // list means the frame was not found.
  struct Read {
    std::vector<std::string> frames;
    Rect rect;
    std::vector<uint32_t> texels;
  };
  auto read = [&](const std::string& frameName) {
    Read r;
    EXPECT_TRUE(FrameCache::shared().addSpriteFramesWithFile("ahead.plist"));
    SpriteFrame* f = FrameCache::shared().spriteFrameByName(frameName);
    if (!f) return r;
    r.frames.push_back(f->name());
    r.rect = f->rectInPixels();
    const Texture* t = f->texture();
    r.texels.assign(t->pixels(), t->pixels() + size_t(t->pixelsWide()) * t->pixelsHigh());
    // Both caches are emptied so that the next read has to load again and cannot be answered by
    // this one's frames or texture.
    FrameCache::shared().removeAll();
    TextureCache::shared().removeAll();
    return r;
  };
  const Read onTheSpot = read("a.png");
  ASSERT_EQ(onTheSpot.frames, std::vector<std::string>{"a.png"});

  FrameCache::shared().prefetch({"ahead.plist"});
  TextureCache::shared().prefetch({"ahead.png"});
  const Read ahead = read("a.png");
  EXPECT_EQ(ahead.frames, onTheSpot.frames);
  EXPECT_EQ(ahead.rect, onTheSpot.rect);
  EXPECT_EQ(ahead.texels, onTheSpot.texels);

  // Read ahead while the names still resolve to dir. The search path then changes before anything
  // is asked for, so these results belong to the wrong files and must not be used.
  FrameCache::shared().prefetch({"ahead.plist"});
  TextureCache::shared().prefetch({"ahead.png"});
  setResourceSearchPaths({other.path()});
  const Read moved = read("b.png");
  EXPECT_EQ(moved.frames, std::vector<std::string>{"b.png"});
  EXPECT_EQ(moved.rect, Rect(5, 6, 7, 8));
  // Needed before the comparison below, which an empty list of texels would pass as well.
  ASSERT_FALSE(moved.texels.empty());
  EXPECT_NE(moved.texels, onTheSpot.texels);
}
