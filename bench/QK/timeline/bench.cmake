# Loading a song timeline of several thousand items, against a copy of its bytes.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimelineLoadBench.cpp)
