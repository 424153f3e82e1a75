#include <dlfcn.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "AudioTestSupport.h"
#include "TestSupport.h"
#include "engine/AudioEngine.h"

using namespace eng;

namespace {

// Real audio runs on SDL's own thread: wait for it, bounded.
template <typename Pred>
bool waitFor(Pred done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    drainMainQueue();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

// A run that plays nothing does not load the sound library: the first backend opens it.
namespace {
bool soundLibraryLoaded() { return dlopen("libSDL2_mixer-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD) != nullptr; }
// Seen as the program starts, before any test has opened a backend.
const bool soundLibraryLoadedAtStart = soundLibraryLoaded();
}  // namespace

TEST(AudioSdl, TheSoundLibraryIsOpenedByTheFirstBackend) {
  EXPECT_FALSE(soundLibraryLoadedAtStart);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto backend = makeSdlAudioBackend();
  ASSERT_NE(backend, nullptr);
  EXPECT_TRUE(soundLibraryLoaded());
}

TEST(AudioSdl, PlaysATinyWavWithTheDummyDriver) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testsupport::ScratchDir res;
  writeToneWav(res / "blip.wav", 0.05);
  writeToneWav(res / "song.wav", 0.1);

  auto backend = makeSdlAudioBackend();
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(makeSdlAudioBackend(), nullptr);  // one device owner at a time
  AudioEngine engine(std::move(backend));
  engine.setSearchPaths({res.path()});
  int completions = 0;
  engine.setMusicCompletionListener([&] { ++completions; });

  engine.preloadEffect("blip.caf");
  unsigned id = engine.playEffect("blip.caf");
  EXPECT_NE(id, 0u);
  engine.stopEffect(id);
  EXPECT_EQ(engine.playEffect("absent.caf"), 0u);
  engine.unloadEffect("blip.caf");

  // Stopping reports no completion (SDL_mixer calls its hook inside the halt).
  engine.playBackgroundMusic("song.aifc", true);
  EXPECT_TRUE(engine.isBackgroundMusicPlaying());
  engine.pauseBackgroundMusic();
  EXPECT_FALSE(engine.isBackgroundMusicPlaying());
  engine.resumeBackgroundMusic();
  EXPECT_TRUE(engine.isBackgroundMusicPlaying());
  engine.stopBackgroundMusic();
  EXPECT_FALSE(engine.isBackgroundMusicPlaying());
  drainMainQueue();
  EXPECT_EQ(completions, 0);

  // A track played once ends by itself and reports it on the main queue.
  engine.setBackgroundMusicVolume(0.5f);
  engine.playBackgroundMusic("song.m4a", false);
  EXPECT_TRUE(engine.isBackgroundMusicPlaying());
  EXPECT_TRUE(waitFor([&] { return completions > 0; }, 10.0));
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(engine.isBackgroundMusicPlaying());

  engine.playBackgroundMusic("absent.aifc", false);
  EXPECT_FALSE(engine.isBackgroundMusicPlaying());
}

TEST(AudioSdl, TheSoundLibrarysOwnMessagesGoToTheLogNotTheConsole) {
  // ALSA on a device that does not exist complains as it does on a machine without a sound card.
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "mirel_no_such_pcm", 1);
  testsupport::ScratchDir scratch;
  const auto errFile = scratch / "stderr.txt";
  std::fflush(stderr);
  const int saved = ::dup(2);
  FILE* capture = std::fopen(errFile.c_str(), "w");
  ASSERT_TRUE(capture);
  ::dup2(::fileno(capture), 2);
  std::unique_ptr<AudioBackend> backend;
  {
    testsupport::LogCapture log;
    backend = makeSdlAudioBackend();
    backend.reset();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(capture);
    bool alsaLines = false, loud = false;
    for (const auto& line : log.lines()) {
      if (line.message.rfind("ALSA: ", 0) != 0) continue;  // the library's own, not our summary
      alsaLines = true;
      if (line.level != fnd::LogLevel::Debug) loud = true;
    }
    if (log.contains(fnd::LogLevel::Warning, "cannot start SDL audio"))
      GTEST_SKIP() << "this SDL has no ALSA driver";
    EXPECT_TRUE(alsaLines);
    EXPECT_FALSE(loud);
  }
  EXPECT_EQ(testsupport::readFile(errFile).find("ALSA lib"), std::string::npos) << testsupport::readFile(errFile);
  unsetenv("AUDIODEV");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}
