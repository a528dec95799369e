list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MusicTrackPlaybackTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicTrackResourceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundAdapterWIITest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundInstanceVoiceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundResourceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamedFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoSoundVoiceTest.cpp)
