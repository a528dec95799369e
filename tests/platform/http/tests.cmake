# HTTP client stand-in against servers on 127.0.0.1: Python's http.server
# and a scripted server of the test's own for replies that go wrong.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HttpTestServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpTest.cpp
)
