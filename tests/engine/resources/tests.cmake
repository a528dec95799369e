# Resources: model, containers, manager and loader thread, decompression
# worker and install service, on a bundle the packing tool makes at run time.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ResourceTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceContainerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnCompressManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstallManagerTest.cpp
)
# The map preload table, written by the engine's own serializer.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MetaPreresTest.cpp
)
# Downloaded contents mounted from content directories, and the preload
# manager with its next-map read-ahead, on bundles the packing tool makes.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DlcManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreloadManagerTest.cpp
)
