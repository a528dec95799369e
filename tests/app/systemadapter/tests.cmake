list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SystemAdapter_WIITest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/HomeButtonTest.cpp)
# Texture palettes and the splash screen, with palettes from the palette
# writer and reference frames of the graphics stand-in.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TexturePaletteTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SplashScreenTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleScreensTest.cpp
)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/TexturePaletteTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "QK_TPL_GOLDEN_DIR=\"${CMAKE_CURRENT_LIST_DIR}/golden\"")
