# The console back end over the graphics and video stand-ins.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIITest.cpp
)
# Its textures, materials and quads, with cooked textures from the texture
# cooker and the graphics stand-in's own test helpers.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIITextureTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../platform/gx/GxTestSupport.cpp
)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIICommonTest.cpp)
