mirel_benchmark(crypto SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/crypto_bench.cpp" LIBS mirel::crypto)
