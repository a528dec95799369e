# Collision shapes and polylines.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PhysShapesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PolyLineTest.cpp
)
