# The console back end over the graphics and video stand-ins.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIITest.cpp
)
