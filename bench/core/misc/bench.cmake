# The save's check value against zlib's reflected CRC-32 over the same bytes.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/CRCBench.cpp)
