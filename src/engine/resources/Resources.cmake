# Resources: the resource model and its containers, the resource manager with
# its loader thread, the decompression worker and the install service.
qk_library(qan_engine_resources
  ${CMAKE_CURRENT_LIST_DIR}/InstallManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstallManagerImpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceContainer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkerThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unCompressManager.cpp
)
target_link_libraries(qan_engine_resources PUBLIC
  qan_adapters_filemanager qan_engine_file qan_engine_compression qan_engine_adaptersinterfaces qan_core)
