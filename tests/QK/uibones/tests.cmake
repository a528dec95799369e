# UI on animation bones: avatars in the menus (the container that shows one,
# the anchor a widget element gives it, the component that registers it),
# the menu scenes' named places and actors that follow bones.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QK_AvatarAnchorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QK_BoneBindingTest.cpp
)
