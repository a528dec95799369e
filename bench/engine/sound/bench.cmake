# The sound manager's frame with a full mix stack and modifier evaluations;
# the music track's beat-map conversions and callback exchange; sound
# instances' frame and the copy of their modifiers.
list(APPEND QK_BENCH_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SoundManagerBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicTrackBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundInstanceBench.cpp)
