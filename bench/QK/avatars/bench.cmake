# A sorted list of 500 unlocked avatars from the avatar database, against
# std::sort of the same ids.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AvatarListBench.cpp)
