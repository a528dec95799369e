# Loading cooked friezes against copying and byte-swapping their bytes, and
# a frame of static friezes against queuing their meshes directly.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FriezeBench.cpp)
