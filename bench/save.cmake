# Save and load of a full player record (6,400 tile records), stage by stage.
mirel_benchmark(save SOURCES ${CMAKE_CURRENT_LIST_DIR}/SaveBench.cpp LIBS mirel_game)
