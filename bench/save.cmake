# Save and load of a full player record (6,400 tile records), stage by stage, beside libplist's
# bare parse of the same archive bytes.
pkg_check_modules(BENCH_PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
mirel_benchmark(save SOURCES ${CMAKE_CURRENT_LIST_DIR}/SaveBench.cpp LIBS mirel_game PkgConfig::BENCH_PLIST)
