# Cloning a 40-node blend tree for one owner from its instance image,
# against a copy of the image's bytes.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/BlendTreeCloneBench.cpp)
# One frame of 100 actors' animation trees (a choice, a weighted blend and
# three play nodes) against a plain loop advancing the same cursors and
# lerping the same weights.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimTreeFrameBench.cpp)
# One frame of 100 actors' idle-variation trees (a looping sequence of a
# random branch and a play node) against a plain loop advancing one cursor
# per actor and moving to the next clip at its end.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnimTreeSequenceBench.cpp)
