# A page's cursor pass over its menu widgets (64 widgets, 4 players) against
# a plain loop of the same box tests.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuCursorBench.cpp)
# The cursor handler's frame: seven shown cursors following their pointers
# over a page of 40 menu widgets, as a ratio to the 16.67 ms frame.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/CursorUpdateBench.cpp)
