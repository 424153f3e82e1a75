#pragma once
// The phone screens the screen tests run at, and the script taps they write in points of the
// narrower phone, moved for a wider one.
#include <cstdio>
#include <sstream>
#include <string>

namespace e2e {

struct Device {
  const char* name;
  float width, height;
};
inline constexpr Device kPhoneDevices[] = {{"phone-retina", 480, 320}, {"phone-568", 568, 320}};

// The script lines with their taps moved for a screen `extra` points wider than 480: a "tapc" (a
// "dragc") is a tap (a drag) on a window centred on the screen, moved by half the extra width; a
// "tapr" a tap on a button kept at the screen's right edge, moved by all of it. Other lines stay.
inline std::string centredTaps(const std::string& lines, float extra) {
  std::istringstream in(lines);
  std::string out, line;
  while (std::getline(in, line)) {
    float x = 0, y = 0;
    if (std::sscanf(line.c_str(), "tapc %f %f", &x, &y) == 2) line = "tap " + std::to_string(x + extra / 2) + " " + std::to_string(y);
    if (std::sscanf(line.c_str(), "tapr %f %f", &x, &y) == 2) line = "tap " + std::to_string(x + extra) + " " + std::to_string(y);
    float x2 = 0, y2 = 0;
    int frames = 0;
    if (std::sscanf(line.c_str(), "dragc %f %f %f %f %d", &x, &y, &x2, &y2, &frames) == 5)
      line = "drag " + std::to_string(x + extra / 2) + " " + std::to_string(y) + " " + std::to_string(x2 + extra / 2) + " " +
             std::to_string(y2) + " " + std::to_string(frames);
    out += line + "\n";
  }
  return out;
}

}  // namespace e2e
