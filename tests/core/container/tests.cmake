list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ContainerTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VectorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SacRBTreeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeArrayTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TemplateSingletonTest.cpp)
