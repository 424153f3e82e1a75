# Long headless plays through every window, and their peak memory (runs
# build/mirel, or the game MIREL_LONG_PLAY_GAME names, and bench/full_farm_save; the tutorial
# taps of tests/e2e).
mirel_benchmark(long_play SOURCES ${CMAKE_CURRENT_LIST_DIR}/LongPlayBench.cpp LIBS)
target_compile_definitions(long_play_bench PRIVATE MIREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(long_play_bench mirel full_farm_save)
target_include_directories(long_play_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests/e2e")
