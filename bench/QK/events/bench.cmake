# A move score broadcast on the module manager against direct calls.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/MoveScoreBroadcastBench.cpp)
