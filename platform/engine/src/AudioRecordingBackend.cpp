#include "engine/AudioEngine.h"

namespace eng {

void RecordingAudioBackend::add(Call call) {
  if (record_) calls_.push_back(std::move(call));
}

std::vector<RecordingAudioBackend::Call> RecordingAudioBackend::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void RecordingAudioBackend::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::vector<std::string> RecordingAudioBackend::playedEffects() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& c : calls_)
    if (c.op == "playEffect") names.push_back(c.name);
  return names;
}

std::string RecordingAudioBackend::currentMusic() const {
  std::lock_guard lock(mutex_);
  return music_;
}

bool RecordingAudioBackend::musicLoops() const {
  std::lock_guard lock(mutex_);
  return loop_;
}

bool RecordingAudioBackend::musicPaused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

float RecordingAudioBackend::musicVolume() const {
  std::lock_guard lock(mutex_);
  return musicVolume_;
}

float RecordingAudioBackend::effectsVolume() const {
  std::lock_guard lock(mutex_);
  return effectsVolume_;
}

bool RecordingAudioBackend::finishMusic() {
  MusicFinished handler;
  uint64_t token = 0;
  {
    std::lock_guard lock(mutex_);
    if (music_.empty() || loop_) return false;
    music_.clear();
    paused_ = false;
    handler = finished_;
    token = token_;
  }
  if (handler) handler(token);
  return true;
}

bool RecordingAudioBackend::preloadEffect(const SoundFile& sound) {
  std::lock_guard lock(mutex_);
  add({"preloadEffect", sound.name, sound.path, 0, 0, false});
  return true;
}

void RecordingAudioBackend::unloadEffect(const SoundFile& sound) {
  std::lock_guard lock(mutex_);
  add({"unloadEffect", sound.name, sound.path, 0, 0, false});
}

bool RecordingAudioBackend::playEffect(const SoundFile& sound, unsigned id, float volume) {
  std::lock_guard lock(mutex_);
  add({"playEffect", sound.name, sound.path, id, volume, false});
  return true;
}

void RecordingAudioBackend::stopEffect(unsigned id) {
  std::lock_guard lock(mutex_);
  add({"stopEffect", "", {}, id, 0, false});
}

void RecordingAudioBackend::setEffectsVolume(float volume) {
  std::lock_guard lock(mutex_);
  effectsVolume_ = volume;
  add({"effectsVolume", "", {}, 0, volume, false});
}

bool RecordingAudioBackend::preloadMusic(const SoundFile& sound) {
  std::lock_guard lock(mutex_);
  add({"preloadMusic", sound.name, sound.path, 0, 0, false});
  return true;
}

bool RecordingAudioBackend::playMusic(const SoundFile& sound, bool loop, float volume, uint64_t token) {
  std::lock_guard lock(mutex_);
  music_ = sound.name;
  loop_ = loop;
  paused_ = false;
  token_ = token;
  musicVolume_ = volume;
  add({"playMusic", sound.name, sound.path, 0, volume, loop});
  return true;
}

void RecordingAudioBackend::stopMusic() {
  std::lock_guard lock(mutex_);
  music_.clear();
  paused_ = false;
  add({"stopMusic", "", {}, 0, 0, false});
}

void RecordingAudioBackend::pauseMusic() {
  std::lock_guard lock(mutex_);
  if (!music_.empty()) paused_ = true;
  add({"pauseMusic", "", {}, 0, 0, false});
}

void RecordingAudioBackend::resumeMusic() {
  std::lock_guard lock(mutex_);
  paused_ = false;
  add({"resumeMusic", "", {}, 0, 0, false});
}

bool RecordingAudioBackend::isMusicPlaying() const {
  std::lock_guard lock(mutex_);
  return !music_.empty() && !paused_;
}

void RecordingAudioBackend::setMusicVolume(float volume) {
  std::lock_guard lock(mutex_);
  musicVolume_ = volume;
  add({"musicVolume", "", {}, 0, volume, false});
}

void RecordingAudioBackend::setMusicFinishedHandler(MusicFinished handler) {
  std::lock_guard lock(mutex_);
  finished_ = std::move(handler);
}

}  // namespace eng
