# A full farm on the real farm scene (every block bought, every free cell used, 50 animated
# decorations, 20 mushrooms, the rabbit walking): the logic step and the software render per frame
# at 960 x 640. Reads the resources the build puts in build/resources.
mirel_benchmark(farm_full SOURCES ${CMAKE_CURRENT_LIST_DIR}/farm_bench.cpp LIBS mirel_game)
target_compile_definitions(farm_full_bench PRIVATE MIREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
# The farm is staged with the tests' header-only helpers (tests/support/BuiltPackage.h).
target_include_directories(farm_full_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
# The same farm written as a save file for runs of the real game (bench/window_idle.sh).
add_executable(full_farm_save ${CMAKE_CURRENT_LIST_DIR}/FullFarmSave.cpp)
target_link_libraries(full_farm_save PRIVATE mirel_game benchmark::benchmark)
target_compile_definitions(full_farm_save PRIVATE MIREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_include_directories(full_farm_save PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
set_target_properties(full_farm_save PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
