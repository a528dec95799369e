# The sound manager's frame with a full mix stack and modifier evaluations.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoundManagerBench.cpp)
