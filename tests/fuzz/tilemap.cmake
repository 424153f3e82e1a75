# The TMX map reader and its layer-data decoder (csv, base64, zlib, gzip); seeds are the test maps.
mirel_fuzzer(tilemap "${CMAKE_CURRENT_SOURCE_DIR}/tilemap_fuzz.cpp" mirel::engine)
file(GLOB tmx_seeds "${CMAKE_SOURCE_DIR}/tests/data/tmx/*.tmx")
file(COPY ${tmx_seeds} DESTINATION "${CMAKE_BINARY_DIR}/fuzz/fuzz_tilemap_seeds")
