# The game's bricks on a conductor whose music track the test drives, and
# the video bricks through a video adapter with a probe output target.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QK_GameBricksTest.cpp
)
