// The version of the game as built.
namespace mirel {
const char* gameVersion() { return MIREL_VERSION; }
}  // namespace mirel
