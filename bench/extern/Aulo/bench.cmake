list(APPEND QK_BENCH_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CommandRingBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamingBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamSplitBench.cpp)
