# A visited farm: a full snapshot (all 6,400 cells) from the game server's reply to the first frame
# on screen (decoding the archive, drawing the farm on the visit's own map, the software render at
# 960 x 640), and the decoding alone. Reads the resources the build puts in build/resources.
mirel_benchmark(social SOURCES ${CMAKE_CURRENT_LIST_DIR}/social_bench.cpp LIBS mirel_game)
target_compile_definitions(social_bench PRIVATE MIREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_include_directories(social_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
