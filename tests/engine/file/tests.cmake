list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FileTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundleFormatTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalFatTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundlePackTest.cpp
)
# File manager, caches, bundle manager and packed files, on bundles the
# packing tool makes at run time; the tool's own tests run it the same way.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PackedBundles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundleManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileManagerTest.cpp
)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/PackedBundles.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_BUNDLEPACK_PATH=\"$<TARGET_FILE:bundlepack>\"")
# Files read over HTTP, against servers on 127.0.0.1.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../../platform/http/HttpTestServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpFileTest.cpp
)
