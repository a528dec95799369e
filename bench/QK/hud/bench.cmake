# One frame of the song HUD: 20 pictograms sliding on the music's time and a
# lyric line coloured as it is sung.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SongHudFrameBench.cpp)
