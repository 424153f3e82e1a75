# The game binary's cold start on a full farm to its first frame (runs build/mirel and
# bench/full_farm_save, which it depends on).
mirel_benchmark(cold_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/ColdStartBench.cpp LIBS)
target_compile_definitions(cold_start_bench PRIVATE MIREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(cold_start_bench mirel full_farm_save)
