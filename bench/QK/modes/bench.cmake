# Laying out a whole mash-up song against adding its blocks and bricks to the
# conductor directly.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/MashupLayoutBench.cpp)
