list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TrackingTagsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackingServiceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OfflineClusteringTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/online/network/OnlineTestServer.cpp)
