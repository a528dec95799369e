# Reading a cooked scene of many actors against a plain copy of its bytes.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SceneReadBench.cpp)
# The world update's frame and its spatial tree against testing every element.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorldUpdateBench.cpp)
