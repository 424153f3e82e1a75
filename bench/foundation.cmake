mirel_benchmark(foundation SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/foundation_bench.cpp" LIBS mirel::foundation)
