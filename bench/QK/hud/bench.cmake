# One frame of the song HUD: 20 pictograms sliding on the music's time and a
# lyric line coloured as it is sung.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SongHudFrameBench.cpp)
# One frame of the player widgets: four panels, the race gauge, the beat pulse
# and the gold-move component with four dancers rated.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SongHudWidgetsBench.cpp)
# One frame of the workout HUD: four effort counters on shaken remotes and the
# workout timer, their texts set every frame.
list(APPEND QK_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SweatHudFrameBench.cpp)
