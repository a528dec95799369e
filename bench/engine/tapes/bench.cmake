# Loading a tape of a few thousand clips, against a copy of its bytes.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/TapeLoadBench.cpp)
# One frame of many tape players, and the rebuild after a seek.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/TapePlayBench.cpp)
# One frame of a tape of property clips acting on actors.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActingClipPlayBench.cpp)
