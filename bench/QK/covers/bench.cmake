# Thirty song covers copied from the cover widgets factory's memory, against
# loading the same cover actor file thirty times.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoverFactoryBench.cpp)
