#pragma once
// The game's audio engine: short sound effects and one background music track.
//
// The game names its sounds as it always has ("knock.caf", "mirel_main_intro.aifc", "put.m4a",
// "menuClose_Open.wav"); each name resolves to a shipped file of the same stem (".ogg" or
// ".wav") in the search path the game sets. A sound without a file is a logged warning (once per
// name) and plays nothing; it never stops the game.
//
// The engine is used from the main thread. The mechanics sit behind AudioBackend: the SDL_mixer
// backend for play, and a silent recording backend for tests. When a non-looping music track
// ends by itself, the completion listener runs on the main thread's queue
// (fnd::RunLoop::main()); a track that is stopped or replaced reports no completion.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Lifetime.h"

namespace eng {

// A sound as the game names it and the file it resolved to (empty when none was found).
struct SoundFile {
  std::string name;
  std::filesystem::path path;
};

// Resolves a sound name in the search paths, first path first. Per folder the candidates are the
// name itself when it is already ".ogg" or ".wav", then the stem with ".ogg", then with ".wav".
// Names that are empty, absolute or hold a ".." part are refused (nullopt): sound names can come
// from downloaded tables and must not reach outside the search path.
std::optional<std::filesystem::path> resolveSoundFile(std::span<const std::filesystem::path> searchPaths,
                                                      std::string_view name);

// What plays the sounds. The engine hands every call through; volumes are 0..1.
class AudioBackend {
 public:
  // Reported by the backend, from any thread, when a music track ended by itself; carries the
  // token given to playMusic. Stopping or replacing a track must not report it.
  using MusicFinished = std::function<void(uint64_t token)>;

  virtual ~AudioBackend() = default;
  virtual bool preloadEffect(const SoundFile& sound) = 0;
  virtual void unloadEffect(const SoundFile& sound) = 0;
  // Starts one play of an effect under the engine's id. False when it could not be started.
  virtual bool playEffect(const SoundFile& sound, unsigned id, float volume) = 0;
  virtual void stopEffect(unsigned id) = 0;
  virtual void setEffectsVolume(float volume) = 0;

  virtual bool preloadMusic(const SoundFile& sound) = 0;
  virtual bool playMusic(const SoundFile& sound, bool loop, float volume, uint64_t token) = 0;
  virtual void stopMusic() = 0;
  virtual void pauseMusic() = 0;
  virtual void resumeMusic() = 0;
  // True while a track plays (a paused track does not count).
  virtual bool isMusicPlaying() const = 0;
  virtual void setMusicVolume(float volume) = 0;
  virtual void setMusicFinishedHandler(MusicFinished handler) = 0;
};

// The SDL_mixer backend. Opens the audio device (SDL_AUDIODRIVER=dummy works); nullptr, with a
// logged reason, when no device can be opened or another SDL backend is alive.
std::unique_ptr<AudioBackend> makeSdlAudioBackend();

// Plays nothing and remembers every call, for tests. With record = false it keeps only the
// current state (the fallback when no audio device opens).
class RecordingAudioBackend : public AudioBackend {
 public:
  struct Call {
    std::string op;    // "preloadEffect", "unloadEffect", "playEffect", "stopEffect", "effectsVolume",
                       // "preloadMusic", "playMusic", "stopMusic", "pauseMusic", "resumeMusic", "musicVolume"
    std::string name;  // the sound's name as the game gave it
    std::filesystem::path path;  // the file it resolved to (empty when missing)
    unsigned id = 0;   // effect id
    float volume = 0;  // volume passed with the call
    bool loop = false;
  };

  explicit RecordingAudioBackend(bool record = true) : record_(record) {}

  std::vector<Call> calls() const;
  void clearCalls();
  // The names of the effects played, in order.
  std::vector<std::string> playedEffects() const;
  // The track now started (played, not stopped, not finished by itself), or "".
  std::string currentMusic() const;
  bool musicLoops() const;
  bool musicPaused() const;
  float musicVolume() const;
  float effectsVolume() const;

  // The current track ends by itself, as the audio thread would report it. False (and nothing
  // happens) when no track plays or the track loops.
  bool finishMusic();

  bool preloadEffect(const SoundFile& sound) override;
  void unloadEffect(const SoundFile& sound) override;
  bool playEffect(const SoundFile& sound, unsigned id, float volume) override;
  void stopEffect(unsigned id) override;
  void setEffectsVolume(float volume) override;
  bool preloadMusic(const SoundFile& sound) override;
  bool playMusic(const SoundFile& sound, bool loop, float volume, uint64_t token) override;
  void stopMusic() override;
  void pauseMusic() override;
  void resumeMusic() override;
  bool isMusicPlaying() const override;
  void setMusicVolume(float volume) override;
  void setMusicFinishedHandler(MusicFinished handler) override;

 private:
  void add(Call call);

  mutable std::mutex mutex_;
  bool record_;
  std::vector<Call> calls_;
  std::string music_;
  bool loop_ = false;
  bool paused_ = false;
  uint64_t token_ = 0;
  float musicVolume_ = 1;
  float effectsVolume_ = 1;
  MusicFinished finished_;
};

class AudioEngine {
 public:
  // The game's engine. Without a backend set it opens the SDL backend at first use, or plays
  // silently when no audio device opens or the run is headless (MIREL_HEADLESS set).
  static AudioEngine& shared();

  AudioEngine();
  explicit AudioEngine(std::unique_ptr<AudioBackend> backend);
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // Replaces the backend (the old one stops and closes). Volumes carry over.
  void setBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend();

  // Folders searched for sound files, first folder first.
  void setSearchPaths(std::vector<std::filesystem::path> paths);
  const std::vector<std::filesystem::path>& searchPaths() const { return searchPaths_; }
  std::optional<std::filesystem::path> resolveSound(std::string_view name) const;

  // --- effects ---
  void preloadEffect(std::string_view name);
  // Plays an effect once at the effects volume; returns its id, or 0 when nothing plays.
  unsigned playEffect(std::string_view name);
  void stopEffect(unsigned id);
  void unloadEffect(std::string_view name);
  void setEffectsVolume(float volume);  // clamped to 0..1
  float effectsVolume() const { return effectsVolume_; }

  // --- background music ---
  void preloadBackgroundMusic(std::string_view name);
  void playBackgroundMusic(std::string_view name, bool loop = true);
  void stopBackgroundMusic();
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  bool isBackgroundMusicPlaying();
  void setBackgroundMusicVolume(float volume);  // clamped to 0..1
  float backgroundMusicVolume() const { return musicVolume_; }
  // Runs on the main thread's queue when a track played without loop ends by itself.
  void setMusicCompletionListener(std::function<void()> listener);

 private:
  SoundFile soundFile(std::string_view name);
  void attach();
  void musicEnded(uint64_t token);

  std::unique_ptr<AudioBackend> backend_;
  std::vector<std::filesystem::path> searchPaths_;
  std::set<std::string, std::less<>> warnedMissing_;
  std::function<void()> listener_;
  float effectsVolume_ = 1;
  float musicVolume_ = 1;
  unsigned nextEffectId_ = 1;
  uint64_t musicToken_ = 0;
  fnd::Lifetime lifetime_;
};

}  // namespace eng
