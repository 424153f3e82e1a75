#include "engine/AudioEngine.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/Log.h"
#include "foundation/RunLoop.h"

namespace eng {
namespace {

constexpr const char* kTag = "audio";

void postToMainQueue(std::function<void()> task) { fnd::RunLoop::main().post(std::move(task)); }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

bool directlyPlayable(const std::filesystem::path& ext) { return ext == ".ogg" || ext == ".wav"; }

}  // namespace

std::optional<std::filesystem::path> resolveSoundFile(std::span<const std::filesystem::path> searchPaths,
                                                      std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::filesystem::path relative{std::string(name)};
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  if (!relative.has_filename() || relative.filename() == ".") return std::nullopt;

  std::vector<std::filesystem::path> candidates;
  if (directlyPlayable(relative.extension())) candidates.push_back(relative);
  for (const char* ext : {".ogg", ".wav"}) {
    auto c = relative;
    c.replace_extension(ext);
    if (std::find(candidates.begin(), candidates.end(), c) == candidates.end()) candidates.push_back(c);
  }
  for (const auto& dir : searchPaths) {
    for (const auto& c : candidates) {
      std::error_code ec;
      auto full = dir / c;
      if (std::filesystem::is_regular_file(full, ec)) return full;
    }
  }
  return std::nullopt;
}

// --- engine ---

AudioEngine& AudioEngine::shared() {
  static AudioEngine instance;
  return instance;
}

AudioEngine::AudioEngine() = default;

AudioEngine::AudioEngine(std::unique_ptr<AudioBackend> backend) : AudioEngine() {
  setBackend(std::move(backend));
}

AudioEngine::~AudioEngine() {
  lifetime_.end();
  backend_.reset();
}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
  if (backend_) backend_->setMusicFinishedHandler(nullptr);
  backend_.reset();
  ++musicToken_;  // a completion of the old backend's track is stale now
  backend_ = std::move(backend);
  if (backend_) attach();
}

void AudioEngine::attach() {
  // The backend reports on its own thread; the engine hears it on the main queue, if it still is.
  auto ended = lifetime_.guard([this](uint64_t token) { musicEnded(token); });
  backend_->setMusicFinishedHandler([ended](uint64_t token) { postToMainQueue([ended, token] { ended(token); }); });
  backend_->setEffectsVolume(effectsVolume_);
  backend_->setMusicVolume(musicVolume_);
}

AudioBackend& AudioEngine::backend() {
  if (!backend_) {
    // Headless runs stay silent unless a test sets a backend itself.
    const char* headless = std::getenv("MIREL_HEADLESS");
    std::unique_ptr<AudioBackend> sdl;
    if (!headless || std::string_view(headless) == "0") sdl = makeSdlAudioBackend();
    if (sdl) {
      setBackend(std::move(sdl));
    } else {
      if (!headless) fnd::logWarning(kTag, "no audio device; sounds are silent");
      setBackend(std::make_unique<RecordingAudioBackend>(false));
    }
  }
  return *backend_;
}

void AudioEngine::setSearchPaths(std::vector<std::filesystem::path> paths) {
  searchPaths_ = std::move(paths);
  warnedMissing_.clear();
}

std::optional<std::filesystem::path> AudioEngine::resolveSound(std::string_view name) const {
  return resolveSoundFile(searchPaths_, name);
}

SoundFile AudioEngine::soundFile(std::string_view name) {
  SoundFile sound{std::string(name), {}};
  if (auto path = resolveSound(name)) {
    sound.path = *path;
  } else if (warnedMissing_.insert(sound.name).second) {
    fnd::logWarning(kTag, "no sound file for \"", sound.name, "\"");
  }
  return sound;
}

void AudioEngine::preloadEffect(std::string_view name) { backend().preloadEffect(soundFile(name)); }

unsigned AudioEngine::playEffect(std::string_view name) {
  SoundFile sound = soundFile(name);
  unsigned id = nextEffectId_++;
  if (nextEffectId_ == 0) nextEffectId_ = 1;
  return backend().playEffect(sound, id, effectsVolume_) ? id : 0;
}

void AudioEngine::stopEffect(unsigned id) {
  if (id != 0) backend().stopEffect(id);
}

void AudioEngine::unloadEffect(std::string_view name) { backend().unloadEffect(soundFile(name)); }

void AudioEngine::setEffectsVolume(float volume) {
  effectsVolume_ = clamp01(volume);
  backend().setEffectsVolume(effectsVolume_);
}

void AudioEngine::preloadBackgroundMusic(std::string_view name) { backend().preloadMusic(soundFile(name)); }

void AudioEngine::playBackgroundMusic(std::string_view name, bool loop) {
  SoundFile sound = soundFile(name);
  uint64_t token = ++musicToken_;
  backend().playMusic(sound, loop, musicVolume_, token);
}

void AudioEngine::stopBackgroundMusic() {
  ++musicToken_;
  backend().stopMusic();
}

void AudioEngine::pauseBackgroundMusic() { backend().pauseMusic(); }

void AudioEngine::resumeBackgroundMusic() { backend().resumeMusic(); }

bool AudioEngine::isBackgroundMusicPlaying() { return backend().isMusicPlaying(); }

void AudioEngine::setBackgroundMusicVolume(float volume) {
  musicVolume_ = clamp01(volume);
  backend().setMusicVolume(musicVolume_);
}

void AudioEngine::setMusicCompletionListener(std::function<void()> listener) { listener_ = std::move(listener); }

void AudioEngine::musicEnded(uint64_t token) {
  // Only the track that is still the current one: a later play or stop makes it stale.
  if (token != musicToken_ || !listener_) return;
  auto listener = listener_;  // the listener may replace itself
  listener();
}

}  // namespace eng
