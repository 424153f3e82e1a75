# Readers of outside text in foundation: zone files, HTTP dates and other date texts, the file
# names servers suggest, and the settings file.
mirel_fuzzer(systext "${CMAKE_CURRENT_SOURCE_DIR}/systext_fuzz.cpp" mirel::foundation)
