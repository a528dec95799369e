list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveMemoryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveLinkerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContainerArchiveTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersioningTest.cpp
)
