# Menus: the music flow on a conductor whose music track the test drives, and
# the menu pictures on a real world manager.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QK_UIMusicFlowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_MenuAssetsTest.cpp
)
