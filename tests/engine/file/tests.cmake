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
