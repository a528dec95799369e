# Delivery through a broadcaster against direct virtual calls.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventBroadcasterBench.cpp)
