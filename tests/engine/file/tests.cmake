list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FileTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundleFormatTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalFatTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundlePackTest.cpp
)
# The tool's tests run the built packer itself.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/BundlePackTest.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_BUNDLEPACK_PATH=\"$<TARGET_FILE:bundlepack>\"")
# File manager, caches, bundle manager and packed files, on bundles the
# packing tool makes at run time.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PackedBundles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundleManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileManagerTest.cpp
)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/PackedBundles.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_BUNDLEPACK_PATH=\"$<TARGET_FILE:bundlepack>\"")
# The file manager lives in its adapter library; the suite's target exists
# only once this file has been read, so the link is added at the end.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}/tests CALL target_link_libraries engine_tests PRIVATE qan_adapters_filemanager)
