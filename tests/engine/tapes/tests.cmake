# Tapes as data: clips, curve samples and tapes in their cooked and blob
# forms, with fixtures written by the tape cooker; playing them on their
# clocks and binding their clips to actors.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TapeTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurveKeyValueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapeBadInputTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapePlayTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapePlayerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapeMetronomeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipActorBindingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapeActorResolverTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapeOwnersTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapeBrickTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapeReferenceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapeCaseTest.cpp
)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/TapeTestSupport.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
