list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ThreadSettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SynchronizeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadTest.cpp
)
