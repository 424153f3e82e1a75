# The engine's readers of packaged art: PVR and CCZ images, frame lists and their geometry texts.
mirel_fuzzer(texture "${CMAKE_CURRENT_SOURCE_DIR}/texture_fuzz.cpp" mirel::engine)
