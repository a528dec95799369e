# A page's cursor pass over its menu widgets (64 widgets, 4 players) against
# a plain loop of the same box tests.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuCursorBench.cpp)
