# The frame scaled into a larger window where it changed: the idle farm's boxes at the desktop's
# usual window size.
mirel_benchmark(frame_scale SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameScaleBench.cpp LIBS mirel::engine)
target_include_directories(frame_scale_bench PRIVATE "${CMAKE_SOURCE_DIR}/platform/engine/src")
