// The SDL_mixer backend: effects as chunks on mixer channels, music as one Mix_Music stream.

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

#include "engine/AudioEngine.h"
#include "foundation/Log.h"
#include "foundation/SharedLibrary.h"

namespace eng {
namespace {

constexpr const char* kTag = "audio";
constexpr int kChannels = 32;

// SDL_mixer's functions, from the library opened when the first audio backend starts: a run that
// plays nothing does not load it and its decoders.
#define MIREL_MIX_FUNCTIONS(X)                                                                     \
  X(Init) X(Quit) X(OpenAudio) X(CloseAudio) X(AllocateChannels) X(LoadWAV_RW) X(LoadMUS)         \
  X(FreeChunk) X(FreeMusic) X(PlayChannelTimed) X(Playing) X(HaltChannel) X(Volume) X(PlayMusic)   \
  X(HaltMusic) X(PauseMusic) X(ResumeMusic) X(PausedMusic) X(PlayingMusic) X(VolumeMusic)          \
  X(HookMusicFinished)

struct Mixer {
#define MIREL_MIX_SLOT(name) decltype(&::Mix_##name) name = nullptr;
  MIREL_MIX_FUNCTIONS(MIREL_MIX_SLOT)
#undef MIREL_MIX_SLOT
};

// The library, opened once; null (logged once, with the loader's reason) when it cannot be had.
const Mixer* openMixer() {
  static const Mixer* const opened = []() -> const Mixer* {
    static fnd::SharedLibrary library("libSDL2_mixer-2.0.so.0");
    static Mixer mixer;
    bool ok = library.isOpen();
#define MIREL_MIX_RESOLVE(name) ok = ok && library.resolve(mixer.name, "Mix_" #name);
    MIREL_MIX_FUNCTIONS(MIREL_MIX_RESOLVE)
#undef MIREL_MIX_RESOLVE
    if (!ok) {
      fnd::logWarning(kTag, "the sound library cannot be opened: ", library.error());
      return nullptr;
    }
    return &mixer;
  }();
  return opened;
}

// The opened library, for a backend (which opened it before it started).
const Mixer& mix() { return *openMixer(); }

// ALSA writes its own complaints ("cannot find card '0'" and a dozen more) straight to the console
// when SDL probes it on a machine without a sound card. They go to our logger instead, at the
// debug level: the one line that matters (no audio device) is ours.
extern "C" void alsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (err)
    fnd::logDebug(kTag, "ALSA: ", text, " (", snd_strerror(err), ")");
  else
    fnd::logDebug(kTag, "ALSA: ", text);
}

void quietAlsa() {
  static const bool once = [] {
    snd_lib_error_set_handler(&alsaMessage);
    return true;
  }();
  (void)once;
}

int mixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

class SdlAudioBackend;
std::atomic<SdlAudioBackend*> gInstance{nullptr};

class SdlAudioBackend final : public AudioBackend {
 public:
  static std::unique_ptr<AudioBackend> open() {
    SdlAudioBackend* expected = nullptr;
    auto backend = std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend);
    if (!gInstance.compare_exchange_strong(expected, backend.get())) {
      fnd::logError(kTag, "an SDL audio backend is already open");
      backend->claimed_ = false;
      return nullptr;
    }
    if (!backend->start()) return nullptr;
    return backend;
  }

  ~SdlAudioBackend() override {
    if (!claimed_) return;
    if (opened_) {
      mix().HookMusicFinished(nullptr);
      ignoreHook_ = true;
      mix().HaltMusic();
      mix().HaltChannel(-1);
      freeMusic();
      for (auto& [path, m] : musicCache_) mix().FreeMusic(m);
      for (auto& [name, chunk] : chunks_) mix().FreeChunk(chunk);
      mix().CloseAudio();
      mix().Quit();
    }
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gInstance = nullptr;
  }

  bool preloadEffect(const SoundFile& sound) override { return chunkFor(sound) != nullptr; }

  void unloadEffect(const SoundFile& sound) override {
    auto it = chunks_.find(sound.name);
    if (it == chunks_.end()) return;
    mix().FreeChunk(it->second);  // halts the channels that play it
    chunks_.erase(it);
  }

  bool playEffect(const SoundFile& sound, unsigned id, float volume) override {
    Mix_Chunk* chunk = chunkFor(sound);
    if (!chunk) return false;
    int channel = mix().PlayChannelTimed(-1, chunk, 0, -1);
    if (channel < 0) {
      fnd::logDebug(kTag, "no free channel for \"", sound.name, "\": ", SDL_GetError());
      return false;
    }
    channelOwner_[channel] = id;
    return true;
  }

  void stopEffect(unsigned id) override {
    for (int ch = 0; ch < kChannels; ++ch)
      if (channelOwner_[ch] == id && mix().Playing(ch)) mix().HaltChannel(ch);
  }

  void setEffectsVolume(float volume) override { mix().Volume(-1, mixVolume(volume)); }

  bool preloadMusic(const SoundFile& sound) override {
    if (sound.path.empty()) return false;
    if (musicCache_.count(sound.path.string())) return true;
    Mix_Music* m = mix().LoadMUS(sound.path.c_str());
    if (!m) {
      fnd::logWarning(kTag, "cannot read music \"", sound.name, "\": ", SDL_GetError());
      return false;
    }
    musicCache_[sound.path.string()] = m;
    return true;
  }

  bool playMusic(const SoundFile& sound, bool loop, float volume, uint64_t token) override {
    ignoreHook_ = true;
    mix().HaltMusic();
    freeMusic();
    bool ok = false;
    if (!sound.path.empty()) {
      auto cached = musicCache_.find(sound.path.string());
      Mix_Music* m = cached != musicCache_.end() ? cached->second : mix().LoadMUS(sound.path.c_str());
      if (!m) {
        fnd::logWarning(kTag, "cannot read music \"", sound.name, "\": ", SDL_GetError());
      } else {
        if (cached == musicCache_.end()) owned_ = m;
        token_ = token;
        mix().VolumeMusic(mixVolume(volume));
        ok = mix().PlayMusic(m, loop ? -1 : 1) == 0;
        if (!ok) fnd::logWarning(kTag, "cannot play music \"", sound.name, "\": ", SDL_GetError());
      }
    }
    ignoreHook_ = false;
    return ok;
  }

  void stopMusic() override {
    ignoreHook_ = true;
    mix().HaltMusic();
    ignoreHook_ = false;
    freeMusic();
  }

  void pauseMusic() override { mix().PauseMusic(); }
  void resumeMusic() override { mix().ResumeMusic(); }
  bool isMusicPlaying() const override { return mix().PlayingMusic() && !mix().PausedMusic(); }
  void setMusicVolume(float volume) override { mix().VolumeMusic(mixVolume(volume)); }

  void setMusicFinishedHandler(MusicFinished handler) override {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
  }

 private:
  SdlAudioBackend() = default;

  bool start() {
    if (!openMixer()) return false;
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      fnd::logWarning(kTag, "cannot start SDL audio: ", SDL_GetError());
      return false;
    }
    sdlStarted_ = true;
    if ((mix().Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
      fnd::logWarning(kTag, "no Ogg Vorbis support: ", SDL_GetError());
    if (mix().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      fnd::logWarning(kTag, "cannot open the audio device: ", SDL_GetError());
      mix().Quit();
      return false;
    }
    opened_ = true;
    mix().AllocateChannels(kChannels);
    mix().Volume(-1, MIX_MAX_VOLUME);
    mix().HookMusicFinished(&SdlAudioBackend::musicFinishedHook);
    return true;
  }

  Mix_Chunk* chunkFor(const SoundFile& sound) {
    auto it = chunks_.find(sound.name);
    if (it != chunks_.end()) return it->second;
    if (sound.path.empty()) return nullptr;  // the engine has warned already
    Mix_Chunk* chunk = mix().LoadWAV_RW(SDL_RWFromFile(sound.path.c_str(), "rb"), 1);
    if (!chunk) {
      fnd::logWarning(kTag, "cannot read sound \"", sound.name, "\": ", SDL_GetError());
      return nullptr;
    }
    chunks_[sound.name] = chunk;
    return chunk;
  }

  void freeMusic() {
    if (owned_) mix().FreeMusic(owned_);
    owned_ = nullptr;
  }

  // Runs on the audio thread when a track ends, and on the caller's thread inside Mix_HaltMusic.
  static void musicFinishedHook() {
    SdlAudioBackend* self = gInstance.load();
    if (!self || self->ignoreHook_) return;
    MusicFinished handler;
    {
      std::lock_guard lock(self->handlerMutex_);
      handler = self->handler_;
    }
    if (handler) handler(self->token_.load());
  }

  bool claimed_ = true;
  bool sdlStarted_ = false;
  bool opened_ = false;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<std::string, Mix_Music*> musicCache_;
  Mix_Music* owned_ = nullptr;  // the playing track when it was not preloaded
  unsigned channelOwner_[kChannels] = {};
  std::atomic<bool> ignoreHook_{false};
  std::atomic<uint64_t> token_{0};
  std::mutex handlerMutex_;
  MusicFinished handler_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeSdlAudioBackend() { return SdlAudioBackend::open(); }

}  // namespace eng
