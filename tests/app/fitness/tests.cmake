# The workout mode's data: calories, the workout timer, programme lengths,
# playlists drawn from a catalogue, and the blocks of mash-up flows.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FitnessDataTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockFlowTest.cpp
)
# The workout mode's module, events, song state, pages and recap.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FitnessModeTest.cpp
)
