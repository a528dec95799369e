# Events and their broadcasters.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EventBroadcasterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineEventsTest.cpp
)
