# A 3 KB dance-floor reply checked and split, against zlib's crc32 of its bytes.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxReplyCheckBench.cpp)
