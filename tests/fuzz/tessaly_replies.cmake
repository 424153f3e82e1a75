# The readers of game-server replies, built from their own sources so the fuzzer needs no engine.
mirel_fuzzer(tessaly_replies "${CMAKE_CURRENT_SOURCE_DIR}/tessaly_replies_fuzz.cpp" mirel::foundation mirel::crypto)
set(tessaly_dir "${CMAKE_SOURCE_DIR}/Classes/tessaly")
target_sources(fuzz_tessaly_replies PRIVATE "${tessaly_dir}/Replies.cpp" "${tessaly_dir}/EventReplies.cpp"
  "${tessaly_dir}/RequestSigning.cpp" "${tessaly_dir}/Digest.cpp" "${tessaly_dir}/PlatformGlue.cpp")
target_include_directories(fuzz_tessaly_replies PRIVATE "${CMAKE_SOURCE_DIR}/Classes")
