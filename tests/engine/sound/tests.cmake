# The sound layer: cooked records, music-track beat maps, their cooked form
# and playback.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BusMixTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LimitManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetronomeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundDescriptorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicTrackTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundComponentsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicComponentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundInstanceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIMenuSoundComponentTest.cpp
)
