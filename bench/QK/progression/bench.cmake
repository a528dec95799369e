# The progression counted over 400 songs in six modes with full statistics,
# against one linear pass over flat arrays of the same values.
# The content advisor's rebuild (three passes) over the same catalogue, as a
# ratio to the frame it must fit in.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgressionBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContentAdvisorBench.cpp)
