# The console back end over the graphics and video stand-ins.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIITest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIIRenderStateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIIBuffersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIITevTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageBoxTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIIPresentTest.cpp
)
# Its textures, materials and quads, with cooked textures from the texture
# cooker and the graphics stand-in's own test helpers.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIITextureTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../platform/gx/GxTestSupport.cpp
)
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIICommonTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIIMaterialTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIIGoldenTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterShaderManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterShaderVariantTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIIVexoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterShaderDrawCallTest.cpp
)
# Its mesh drawing, display lists and immediate vertices.
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIIMeshTest.cpp)
# A seeded particle emitter drawn through it.
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParticleGoldenTest.cpp)
# A splashed water surface drawn over its patch grid.
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/FluidGoldenTest.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIIGoldenTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterWIIMeshTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ParticleGoldenTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MessageBoxTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FluidGoldenTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "QK_WII_GOLDEN_DIR=\"${CMAKE_CURRENT_LIST_DIR}/golden\"")
# The program itself on heaps too small for the graphics. Only the build on the
# engine's own heaps can run short: the sanitizer build uses the host's.
if(NOT QK_SANITIZE)
  add_test(NAME QkProgram.GraphicsThatCannotStartExitNonZero
           COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_graphics_startup
                   -P ${CMAKE_CURRENT_LIST_DIR}/QkGraphicsStartup.cmake)
  set_tests_properties(QkProgram.GraphicsThatCannotStartExitNonZero PROPERTIES TIMEOUT 120)
endif()
