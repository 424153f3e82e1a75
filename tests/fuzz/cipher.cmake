mirel_fuzzer(cipher "${CMAKE_CURRENT_SOURCE_DIR}/cipher_fuzz.cpp" mirel::crypto)
