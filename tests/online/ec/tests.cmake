# The shop library stand-in against the online server's song shop.
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShopLibraryTest.cpp)
