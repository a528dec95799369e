# Blend trees: the generic tree template and the music tree's nodes.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MusicTreeTemplateTest.cpp
)
