# The engine's side of the video library.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VexoClockSystemTest.cpp
)
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VexoOutputTargetManagerTest.cpp
)
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VexoComponentTest.cpp
)
