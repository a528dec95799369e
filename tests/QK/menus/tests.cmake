# Menus: the music flow and the menu music manager on a conductor whose music
# track the test drives.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QK_UIMusicFlowTest.cpp
)
