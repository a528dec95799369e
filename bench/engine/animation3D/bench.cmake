# Software skinning of a 5,000-vertex, 30-bone mesh against one matrix ×
# point per vertex; loading that mesh (with its skinning setup) against a
# memcpy of its bytes.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Mesh3DBench.cpp)
