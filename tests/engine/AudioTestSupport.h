#pragma once
// Helpers of the audio tests: delivering the main-queue completions, a tiny WAV writer.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/RunLoop.h"

inline size_t drainMainQueue() { return fnd::RunLoop::main().drain(); }

#include "TestSupport.h"

// A mono 16-bit PCM WAV of a sine tone.
inline void writeToneWav(const std::filesystem::path& path, double seconds, int rate = 22050) {
  const uint32_t samples = static_cast<uint32_t>(seconds * rate);
  std::string data;
  auto put16 = [&](uint16_t v) { data.push_back(char(v & 0xFF)), data.push_back(char(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(uint16_t(v & 0xFFFF)), put16(uint16_t(v >> 16)); };
  data += "RIFF";
  put32(36 + samples * 2);
  data += "WAVEfmt ";
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(uint32_t(rate));
  put32(uint32_t(rate * 2));
  put16(2);
  put16(16);
  data += "data";
  put32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i)
    put16(uint16_t(int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / rate))));
  testsupport::writeFile(path, data);
}
