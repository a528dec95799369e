list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlatformTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StopWatchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryPrimitivesTest.cpp
)
