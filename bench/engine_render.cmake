# Software rendering of a farm-sized scene (6,400 isometric ground cells, 1,500 sprites, 40 running
# actions) at 960 x 640, the logic step of the same scene, and a label re-rendered as it types.
mirel_benchmark(engine_render SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineRenderBench.cpp LIBS mirel::engine)
