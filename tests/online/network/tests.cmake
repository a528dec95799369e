# The form request, the network bring-up and the online configuration,
# against the project's local online server on 127.0.0.1.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OnlineTestServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NHTTPREQUESTTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WiiNetworkManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnlineConfigTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TRKPLOVERATest.cpp
)
