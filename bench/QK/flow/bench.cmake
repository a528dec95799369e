# A frame of the flow framework against the states' own work, and a full
# load's resource poll against a plain scan of the objects' ready flags.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FlowBench.cpp)
