list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DancercardTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AvatarDatabaseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AvatarManagerTest.cpp
)
