# Bitmap fonts, font effects, text runs, text areas and text styles: fixtures cooked by fontcook's
# library, runs drawn through the console back end into reference pictures.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FontTemplateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontEffectTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontTextAreaTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontTextStyleTest.cpp
)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/FontTextTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "QK_FONT_GOLDEN_DIR=\"${CMAKE_CURRENT_LIST_DIR}/golden\";QK_FONT_FACE=\"${QK_DEFAULT_FONT_FILE}\"")
