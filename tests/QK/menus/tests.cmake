# Menus: the music flow on a conductor whose music track the test drives, and
# the menu pictures on a real world manager, downloaded from a server on
# 127.0.0.1.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../platform/http/HttpTestServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_UIMusicFlowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_MenuAssetsTest.cpp
)
