# The snack-toss round at its fullest: three guests and a food thrown every frame, so about twenty-five
# foods fly at once: the logic step and the software render per frame at 960 x 640. Reads the
# resources the build puts in build/resources.
mirel_benchmark(minigame SOURCES ${CMAKE_CURRENT_LIST_DIR}/MiniGameBench.cpp LIBS mirel_game)
target_compile_definitions(minigame_bench PRIVATE MIREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
# The round is staged with the tests' header-only helpers (tests/support/BuiltPackage.h).
target_include_directories(minigame_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
