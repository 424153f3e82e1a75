# Per-frame logic of the engine (actions, timers, input, scene switch) on a farm-sized scene.
mirel_benchmark(engine_logic SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineLogicBench.cpp LIBS mirel::engine)
