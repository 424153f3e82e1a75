#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "engine/AudioEngine.h"
#include "foundation/Log.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Captures warnings of the "audio" log for the test's life.
struct WarningCapture {
  std::vector<std::string> lines;
  fnd::LogSink old;
  WarningCapture() {
    old = fnd::setLogSink([this](fnd::LogLevel level, std::string_view tag, std::string_view msg) {
      if (level >= fnd::LogLevel::Warning && tag == "audio") lines.emplace_back(msg);
    });
  }
  ~WarningCapture() { fnd::setLogSink(old); }
};

struct RecordingEngine {
  RecordingAudioBackend* rec;
  AudioEngine engine;
  RecordingEngine() : rec(new RecordingAudioBackend), engine(std::unique_ptr<AudioBackend>(rec)) {
    rec->clearCalls();  // drop the volumes the engine hands a new backend
  }
};

}  // namespace

TEST(AudioResolve, NamesMapToShippedStems) {
  testsupport::ScratchDir first, second;
  for (const char* f : {"knock.ogg", "knock.wav", "put.wav", "menuClose_Open.wav", "mirel_main_intro.ogg",
                        "both.ogg", "sub/deep.ogg", "noext.ogg", "plain.ogg"})
    fs::create_directories((first / f).parent_path()), testsupport::writeFile(first / f, "x");
  for (const char* f : {"both.wav", "late.wav", "plain.caf"}) testsupport::writeFile(second / f, "x");
  fs::create_directories(second / "dir.ogg");
  const std::vector<fs::path> paths{first.path(), second.path()};

  struct Case {
    const char* name;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"knock.caf", first / "knock.ogg"},                 // .ogg preferred over .wav
      {"knock.wav", first / "knock.wav"},                 // a playable name is taken as it is
      {"put.m4a", first / "put.wav"},
      {"menuClose_Open.wav", first / "menuClose_Open.wav"},
      {"mirel_main_intro.aifc", first / "mirel_main_intro.ogg"},
      {"both.mp3", first / "both.ogg"},                   // first folder wins
      {"late.caf", second / "late.wav"},                  // later folders are searched too
      {"plain.caf", first / "plain.ogg"},                 // the unplayable original is never taken
      {"sub/deep.caf", first / "sub/deep.ogg"},
      {"noext", first / "noext.ogg"},
      {"dir.caf", std::nullopt},                          // a folder is not a sound
      {"missing.caf", std::nullopt},
      {"", std::nullopt},
      {"../first/knock.caf", std::nullopt},               // never outside the search path
      {"sub/../knock.caf", std::nullopt},
      {"/etc/passwd", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveSoundFile(paths, c.name), c.expected) << c.name;
  EXPECT_EQ(resolveSoundFile({}, "knock.caf"), std::nullopt);
}

TEST(AudioEngine, RecordsEffectsAndVolumes) {
  testsupport::ScratchDir res;
  testsupport::writeFile(res / "ding.ogg", "x");
  RecordingEngine t;
  t.engine.setSearchPaths({res.path()});

  t.engine.preloadEffect("ding.caf");
  t.engine.preloadEffect("knock.caf");
  unsigned a = t.engine.playEffect("ding.caf");
  t.engine.setEffectsVolume(0);
  unsigned b = t.engine.playEffect("ding.caf");
  t.engine.stopEffect(b);
  t.engine.stopEffect(0);  // no effect has id 0: nothing reaches the backend
  t.engine.setEffectsVolume(7);
  t.engine.unloadEffect("ding.caf");

  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(t.engine.effectsVolume(), 1.0f);
  auto calls = t.rec->calls();
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[0].op, "preloadEffect");
  EXPECT_EQ(calls[0].path, res / "ding.ogg");
  EXPECT_EQ(calls[1].name, "knock.caf");
  EXPECT_TRUE(calls[1].path.empty());
  EXPECT_EQ(calls[2].op, "playEffect");
  EXPECT_EQ(calls[2].id, a);
  EXPECT_EQ(calls[2].volume, 1.0f);
  EXPECT_EQ(calls[3].op, "effectsVolume");
  EXPECT_EQ(calls[4].volume, 0.0f);
  EXPECT_EQ(calls[5].op, "stopEffect");
  EXPECT_EQ(calls[5].id, b);
  EXPECT_EQ(calls[6].volume, 1.0f);  // clamped
  EXPECT_EQ(calls[7].op, "unloadEffect");
  EXPECT_EQ(t.rec->playedEffects(), (std::vector<std::string>{"ding.caf", "ding.caf"}));
}

TEST(AudioEngine, MissingSoundIsOneWarningNotACrash) {
  WarningCapture warnings;
  RecordingEngine t;
  t.engine.setSearchPaths({"/nonexistent-mirel-folder"});
  t.engine.playEffect("button_tap1.caf");
  t.engine.playEffect("button_tap1.caf");
  t.engine.playBackgroundMusic("mirel_title_loop.aifc", true);
  ASSERT_EQ(warnings.lines.size(), 2u);
  EXPECT_NE(warnings.lines[0].find("button_tap1.caf"), std::string::npos);
  EXPECT_NE(warnings.lines[1].find("mirel_title_loop.aifc"), std::string::npos);
}

TEST(AudioEngine, MusicStateAndVolume) {
  RecordingEngine t;
  EXPECT_FALSE(t.engine.isBackgroundMusicPlaying());
  t.engine.setBackgroundMusicVolume(0.5f);
  t.engine.playBackgroundMusic("mirel_title_loop.aifc", true);
  EXPECT_TRUE(t.engine.isBackgroundMusicPlaying());
  EXPECT_TRUE(t.rec->musicLoops());
  t.engine.setBackgroundMusicVolume(1.0f / 6);
  EXPECT_FLOAT_EQ(t.engine.backgroundMusicVolume(), 1.0f / 6);
  t.engine.setBackgroundMusicVolume(-1);
  EXPECT_EQ(t.engine.backgroundMusicVolume(), 0.0f);
  t.engine.pauseBackgroundMusic();
  EXPECT_FALSE(t.engine.isBackgroundMusicPlaying());
  t.engine.resumeBackgroundMusic();
  EXPECT_TRUE(t.engine.isBackgroundMusicPlaying());
  EXPECT_FALSE(t.rec->finishMusic());  // a looping track never ends by itself
  t.engine.stopBackgroundMusic();
  EXPECT_FALSE(t.engine.isBackgroundMusicPlaying());

  auto calls = t.rec->calls();
  std::vector<std::string> ops;
  for (auto& c : calls) ops.push_back(c.op);
  EXPECT_EQ(ops, (std::vector<std::string>{"musicVolume", "playMusic", "musicVolume", "musicVolume", "pauseMusic",
                                           "resumeMusic", "stopMusic"}));
  EXPECT_EQ(calls[1].name, "mirel_title_loop.aifc");
  EXPECT_EQ(calls[1].volume, 0.5f);
  EXPECT_TRUE(calls[1].loop);
}

TEST(AudioEngine, CompletionArrivesOnTheMainQueueForTheCurrentTrackOnly) {
  RecordingEngine t;
  std::vector<std::string> heard;
  t.engine.setMusicCompletionListener([&] {
    heard.push_back("intro done");
    t.engine.playBackgroundMusic("mirel_title_loop.aifc", true);  // intro then loop
  });
  drainMainQueue();

  t.engine.playBackgroundMusic("mirel_title_intro.aifc", false);
  ASSERT_TRUE(t.rec->finishMusic());
  EXPECT_TRUE(heard.empty());  // not before the main queue runs
  EXPECT_FALSE(t.engine.isBackgroundMusicPlaying());
  EXPECT_EQ(drainMainQueue(), 1u);
  EXPECT_EQ(heard, std::vector<std::string>{"intro done"});
  EXPECT_EQ(t.rec->currentMusic(), "mirel_title_loop.aifc");
  EXPECT_TRUE(t.engine.isBackgroundMusicPlaying());

  // A track that ended while a newer play was already asked for is stale.
  t.engine.playBackgroundMusic("mirel_main_intro.aifc", false);
  ASSERT_TRUE(t.rec->finishMusic());
  t.engine.playBackgroundMusic("mirel_main_loop.aifc", true);
  drainMainQueue();
  EXPECT_EQ(heard.size(), 1u);

  // A stopped track reports nothing.
  t.engine.playBackgroundMusic("mirel_main_intro.aifc", false);
  t.engine.stopBackgroundMusic();
  EXPECT_FALSE(t.rec->finishMusic());
  drainMainQueue();
  EXPECT_EQ(heard.size(), 1u);
}

TEST(AudioEngine, CompletionAfterTheEngineIsGoneIsDropped) {
  auto* rec = new RecordingAudioBackend;
  {
    auto engine = std::make_unique<AudioEngine>(std::unique_ptr<AudioBackend>(rec));
    bool heard = false;
    engine->setMusicCompletionListener([&] { heard = true; });
    engine->playBackgroundMusic("x.caf", false);
    // The end is reported, and the engine is torn down before the main queue runs.
    ASSERT_TRUE(rec->finishMusic());
    engine.reset();
    drainMainQueue();
    EXPECT_FALSE(heard);
  }
}

TEST(AudioEngine, HeadlessDefaultIsSilent) {
  setenv("MIREL_HEADLESS", "1", 1);
  AudioEngine engine;
  EXPECT_NE(dynamic_cast<RecordingAudioBackend*>(&engine.backend()), nullptr);
  EXPECT_NE(engine.playEffect("anything.caf"), 0u);  // silent, but the game's flow is unchanged
}
