list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AuloTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AuloEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioCallbackManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamingThreadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoutingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BinWaveDataTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdpcmCookTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BufferSoundTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamSoundTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AuloRenderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DamagedWaveTest.cpp
)
# Damaged files are also run through the cooking tool, and must be in the
# container's fuzz corpus.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/DamagedWaveTest.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_AULOCOOK_PATH=\"$<TARGET_FILE:aulocook>\""
  "QK_AULO_CORPUS_DIR=\"${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/aulo_container\"")
