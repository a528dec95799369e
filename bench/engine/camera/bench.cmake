# The camera manager's end-of-update step.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/CameraBlendBench.cpp)
