# The console back end over the graphics and video stand-ins.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIITest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIIRenderStateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIIBuffersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIITevTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageBoxTest.cpp
)
# The program itself on heaps too small for the graphics. Only the build on the
# engine's own heaps can run short: the sanitizer build uses the host's.
if(NOT QK_SANITIZE)
  add_test(NAME QkProgram.GraphicsThatCannotStartExitNonZero
           COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_graphics_startup
                   -P ${CMAKE_CURRENT_LIST_DIR}/QkGraphicsStartup.cmake)
  set_tests_properties(QkProgram.GraphicsThatCannotStartExitNonZero PROPERTIES TIMEOUT 120)
endif()
