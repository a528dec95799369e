# A 60 KiB save built from its records and checksummed, against a memcpy of its bytes.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SaveBuildBench.cpp)
