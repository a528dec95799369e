# Avatars in the menus: the container that shows one, the anchor a widget
# element gives it and the component that registers that anchor.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QK_AvatarAnchorTest.cpp
)
