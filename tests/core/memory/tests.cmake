list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MemoryTestArena.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MEM_HeapTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MEM_ManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadLocalStorageTest.cpp
)
