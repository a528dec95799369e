list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VexoTestKit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoQueueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoFacadeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoClipCommandsTest.cpp
)
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VexoWebmKit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoWebmParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoWebmReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoWebmDecoderTest.cpp
)
