mirel_fuzzer(tessaly_replies "${CMAKE_CURRENT_SOURCE_DIR}/tessaly_replies_fuzz.cpp" mirel_game)
