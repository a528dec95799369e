list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UnlockAdapterWiiTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackingAdapterWiiTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DLCStorageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SDManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CachedCatalogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShopErrorsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShopCatalogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShopProductTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/hostfs/TempTree.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/WiiShopEngineTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShopPacksTest.cpp)
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShopManagerTest.cpp)
