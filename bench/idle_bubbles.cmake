# Frames of an idle farm drawn by the renderer that skips what did not change: bubbles bobbing a
# point at a time over a still farm, under a translucent dim and a popup.
mirel_benchmark(idle_bubbles SOURCES ${CMAKE_CURRENT_LIST_DIR}/IdleBubblesBench.cpp LIBS mirel::engine)
