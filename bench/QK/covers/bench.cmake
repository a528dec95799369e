# Thirty song covers copied from the cover widgets factory's memory, against
# loading the same cover actor file thirty times.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoverFactoryBench.cpp)
# One step of the song carousel on a ring of 200 songs (shift, anchors,
# tapes, picture walk), as a ratio to 51 inserts and erases in a std::map.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/CarouselScrollBench.cpp)
