# The conductor: scores, blocks, bricks, providers and the media bricks.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BrickProviderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConductorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaBrickTest.cpp
)
