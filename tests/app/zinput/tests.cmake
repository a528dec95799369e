list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ZInputTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputQueriesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZInputManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZInputRemoteTest.cpp
)
