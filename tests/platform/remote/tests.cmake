list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RemoteRecordingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteScriptTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteLayerTest.cpp)
