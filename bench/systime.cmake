# Date texts, zone offsets, percent escapes and in-process requests: the per-frame and per-request costs.
mirel_benchmark(systime SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/systime_bench.cpp" LIBS mirel::foundation)
