# Placed objects and the scene side they call.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PickableTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PickableResourcesTest.cpp
)
