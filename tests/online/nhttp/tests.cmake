# The shared HTTP connection: ownership between services, and a loser's
# request cancelled against a server on 127.0.0.1.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../platform/http/HttpTestServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NHTTPTest.cpp
)
