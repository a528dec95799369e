list(APPEND QK_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/tests/extern/Vexo/VexoTestKit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoHostServicesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoAdapterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoPlayerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoConsumerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoPlayChannelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoPlaySoundTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoSoundReference.cpp
  ${PROJECT_SOURCE_DIR}/tests/extern/Vexo/VexoWebmKit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VexoInStreamTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/http/HttpTestServer.cpp
)
