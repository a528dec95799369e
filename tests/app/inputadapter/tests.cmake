list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/InputAdapterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CamAdapterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputAdapter_WIITest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WiiSpeakerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PadRumbleMotorTest.cpp)
