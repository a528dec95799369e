# Cloning a 40-node blend tree for one owner from its instance image,
# against a copy of the image's bytes.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/BlendTreeCloneBench.cpp)
