// resbuild STEP SOURCE OUTDIR [STAMP]
//
// Builds one kind of the game's resources from its sources into OUTDIR (the package folder the
// game reads): tables (SOURCE = the tables folder), strings (strings.json), art (the art
// manifest), sounds (the sound manifest), map (square.json) or particles (wind.json). The tables
// are enciphered with the "cipher_key" setting, looked up as the game looks it up. On success the
// STAMP file, when given, is rewritten; the exit status is 0 on success, 1 on any problem.
#include <cstdio>
#include <string>

#include "ResBuild.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: resbuild tables|strings|art|sounds|map|particles SOURCE OUTDIR [STAMP]\n");
    return 2;
  }
  const std::string step = argv[1];
  const std::filesystem::path source = argv[2], out = argv[3];
  bool ok = false;
  if (step == "tables") {
    ok = resbuild::buildTables(source, out, fnd::Settings::shared().secret("cipher_key").reveal());
  } else if (step == "strings") {
    ok = resbuild::buildStrings(source, out);
  } else if (step == "art") {
    // With a stamp (the build's own run) drawn pictures are cached beside the stamps.
    ok = resbuild::buildArt(source, out, argc == 5 ? std::filesystem::path(argv[4]).parent_path() / "art-cache" : std::filesystem::path());
  } else if (step == "sounds") {
    ok = resbuild::buildSounds(source, out);
  } else if (step == "map") {
    ok = resbuild::buildMap(source, out);
  } else if (step == "particles") {
    ok = resbuild::buildParticles(source, out);
  } else {
    std::fprintf(stderr, "resbuild: unknown step %s\n", step.c_str());
    return 2;
  }
  if (ok && argc == 5) ok = resbuild::writeFile(argv[4], step + "\n");
  if (!ok) fnd::logError("resbuild", step, ": failed");
  return ok ? 0 : 1;
}
