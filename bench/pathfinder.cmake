# The rabbit's route search: 500 fixed routes on a crowded grid, beside Boost.Graph's A* on the
# same grid (header-only Boost, from tools/deps.txt).
find_package(Boost 1.74 REQUIRED COMPONENTS headers)
mirel_benchmark(pathfinder SOURCES ${CMAKE_CURRENT_LIST_DIR}/PathFinderBench.cpp LIBS mirel_game Boost::headers)
