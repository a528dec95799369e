list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TrackingTagsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackingServiceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OfflineClusteringTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameTrackingManagerTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/online/network/OnlineTestServer.cpp)
# The song descriptors come from the default data's sources.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/GameTrackingManagerTest.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
