// The game's entry point.
#include <cstdio>

int main(int argc, char** argv) {
  std::printf("mirel %s\n", MIREL_VERSION);
  return 0;
}
