# The farm map: routes of the path finder over a farm as players have it (median and worst per route),
# and the growth timers of a map with every cell planted (one frame firing them all, and the
# foreground refresh).
mirel_benchmark(farm SOURCES ${CMAKE_CURRENT_LIST_DIR}/FarmBench.cpp LIBS mirel_game)
