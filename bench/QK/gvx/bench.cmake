# A 3 KB dance-floor reply checked and split, against zlib's crc32 of its bytes.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GvxReplyCheckBench.cpp)
# One update of the floor's world map with 240 dots, against a plain loop
# that only offsets them.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorldMapUpdateBench.cpp)
