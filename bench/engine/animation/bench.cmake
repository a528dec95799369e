# Loading a tool-made track, plain and compressed, against a copy of its
# bytes; the key cache decoding many compressed tracks against liblzo2 alone.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimTrackBench.cpp)
