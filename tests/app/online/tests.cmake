list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UnlockAdapterWiiTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackingAdapterWiiTest.cpp)
