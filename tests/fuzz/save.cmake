# The readers of save files (which may be damaged) and of farm snapshots (from other devices).
mirel_fuzzer(savefile "${CMAKE_CURRENT_SOURCE_DIR}/savefile_fuzz.cpp" mirel_game)
mirel_fuzzer(snapshot "${CMAKE_CURRENT_SOURCE_DIR}/snapshot_fuzz.cpp" mirel_game)
