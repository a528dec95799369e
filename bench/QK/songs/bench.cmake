# A song query over 400 songs in all modes, against the same scan
# deduplicated with a hash set.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SongQueryBench.cpp)
