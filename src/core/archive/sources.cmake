list(APPEND QAN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveMemory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveLinker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Versioning.cpp
)
