# The readers of outside property lists and keyed archives; seeds are the archive corpora and a
# few text property lists, copied at configure time.
mirel_fuzzer(plist "${CMAKE_CURRENT_SOURCE_DIR}/plist_fuzz.cpp" mirel::foundation)
mirel_fuzzer(keyed_archive "${CMAKE_CURRENT_SOURCE_DIR}/keyed_archive_fuzz.cpp" mirel::foundation)
file(GLOB archive_seeds "${CMAKE_SOURCE_DIR}/tests/data/keyed-archives/*/*")
file(GLOB plist_seeds "${CMAKE_CURRENT_SOURCE_DIR}/seeds/plist/*")
file(COPY ${archive_seeds} DESTINATION "${CMAKE_BINARY_DIR}/fuzz/fuzz_keyed_archive_seeds")
file(COPY ${archive_seeds} ${plist_seeds} DESTINATION "${CMAKE_BINARY_DIR}/fuzz/fuzz_plist_seeds")
