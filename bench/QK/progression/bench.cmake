# The progression counted over 400 songs in six modes with full statistics,
# against one linear pass over flat arrays of the same values.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgressionBench.cpp)
