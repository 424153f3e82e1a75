// Short synthesised sounds: every effect and music piece of the manifest as a 16-bit mono WAV.
// The game names sounds by their original files ("ding.caf", "mirel_main_loop.aifc"); the audio
// engine looks for the same stem as ".ogg" or ".wav", so each is written as "<stem>.wav".
#include <cmath>
#include <map>
#include <sstream>

#include "ResBuild.h"
#include "foundation/Log.h"

namespace resbuild {

namespace {
constexpr const char* kTag = "resbuild";
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

fs::path wavName(const std::string& name) { return fs::path(name).replace_extension(".wav"); }

double wave(const std::string& kind, double phase, uint32_t& noise) {
  double t = phase - std::floor(phase);
  if (kind == "square") return t < 0.5 ? 0.6 : -0.6;
  if (kind == "triangle") return 4 * std::fabs(t - 0.5) - 1;
  if (kind == "noise") {
    noise = noise * 1664525u + 1013904223u;
    return (double(noise >> 8) / double(1u << 24)) * 2 - 1;
  }
  return std::sin(2 * kPi * t);
}

// A tone sweeping from f0 to f1 with a quick attack and an exponential fade.
void tone(std::vector<int16_t>& out, const std::string& kind, double f0, double f1, double seconds, double volume) {
  const int n = std::max(1, int(seconds * kRate));
  double phase = 0;
  uint32_t noise = 12345;
  for (int i = 0; i < n; ++i) {
    double t = double(i) / n;
    double f = f0 + (f1 - f0) * t;
    phase += f / kRate;
    double env = std::min(1.0, i / (0.005 * kRate)) * std::exp(-3.0 * t);
    out.push_back(int16_t(std::lround(32767 * volume * env * wave(kind, phase, noise))));
  }
}

std::optional<double> noteHz(const std::string& note) {
  static const std::map<char, int> steps = {{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4}, {'G', -2}, {'A', 0}, {'B', 2}};
  if (note.size() < 2 || !steps.count(note[0])) return std::nullopt;
  int semis = steps.at(note[0]);
  size_t pos = 1;
  if (note[pos] == '#') { ++semis; ++pos; }
  if (pos + 1 != note.size() || note[pos] < '0' || note[pos] > '8') return std::nullopt;
  int octave = note[pos] - '0';
  return 440.0 * std::pow(2.0, (semis + 12 * (octave - 4)) / 12.0);
}

std::vector<uint8_t> wav(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) { for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s)); };
  auto u16 = [&](uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
  const uint32_t bytes = uint32_t(samples.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  u32(36 + bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16); u16(1); u16(1); u32(kRate); u32(kRate * 2); u16(2); u16(16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  u32(bytes);
  for (int16_t s : samples) u16(uint16_t(s));
  return out;
}
}  // namespace

bool buildSounds(const fs::path& manifest, const fs::path& outDir) {
  auto json = readJson(manifest);
  if (!json || !json->contains("effects") || !json->contains("music")) {
    fnd::logError(kTag, "sounds: ", manifest.string(), " has no effects and music");
    return false;
  }
  bool ok = true;
  for (const Json& e : (*json)["effects"]) {
    const std::string name = e.value("name", "");
    double seconds = e.value("seconds", 0.0);
    if (name.empty() || seconds <= 0 || seconds > 10) {
      fnd::logError(kTag, "sounds: a bad effect entry ", e.dump());
      ok = false;
      continue;
    }
    std::vector<int16_t> samples;
    tone(samples, e.value("wave", "sine"), e.value("from_hz", 440.0), e.value("to_hz", 440.0), seconds, 0.5);
    ok = writeFile(outDir / wavName(name), wav(samples)) && ok;
  }
  for (const Json& m : (*json)["music"]) {
    const std::string name = m.value("name", "");
    const double beat = 60.0 / std::max(1, m.value("tempo", 100));
    std::vector<int16_t> samples;
    std::istringstream notes(m.value("notes", ""));
    std::string note;
    bool good = !name.empty();
    while (notes >> note) {
      auto hz = noteHz(note);
      if (!hz) { good = false; break; }
      tone(samples, m.value("wave", "sine"), *hz, *hz, beat, 0.35);
    }
    if (!good || samples.empty()) {
      fnd::logError(kTag, "sounds: a bad music entry ", m.dump());
      ok = false;
      continue;
    }
    ok = writeFile(outDir / wavName(name), wav(samples)) && ok;
  }
  return ok;
}

}  // namespace resbuild
