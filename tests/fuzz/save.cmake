# The readers of save files (which may be damaged) and of farm snapshots (from other devices),
# built from the record's own sources so they need nothing else of the game.
set(mirel_record_srcs
  ${CMAKE_SOURCE_DIR}/Classes/Data/UserData.cpp
  ${CMAKE_SOURCE_DIR}/Classes/Data/TileData.cpp
  ${CMAKE_SOURCE_DIR}/Classes/Data/DataTableSource.cpp
  ${CMAKE_SOURCE_DIR}/Classes/Data/SaveFile.cpp
  ${CMAKE_SOURCE_DIR}/Classes/Data/FarmSnapshot.cpp)
foreach(name savefile snapshot)
  mirel_fuzzer(${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzz.cpp" mirel::foundation mirel::crypto mirel::services)
  target_sources(fuzz_${name} PRIVATE ${mirel_record_srcs})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/Classes)
endforeach()
file(GLOB save_seeds "${CMAKE_SOURCE_DIR}/tests/data/save/*.dat" "${CMAKE_SOURCE_DIR}/tests/data/save/record-*.bplist")
file(GLOB snapshot_seeds "${CMAKE_SOURCE_DIR}/tests/data/save/snapshot-*.bplist")
file(COPY ${save_seeds} DESTINATION "${CMAKE_BINARY_DIR}/fuzz/fuzz_savefile_seeds")
file(COPY ${snapshot_seeds} DESTINATION "${CMAKE_BINARY_DIR}/fuzz/fuzz_snapshot_seeds")
