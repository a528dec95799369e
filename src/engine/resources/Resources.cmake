# Resources: the resource model and its containers, the resource manager with
# its loader thread, the decompression worker and the install service.
qk_library(qan_engine_resources
  ${CMAKE_CURRENT_LIST_DIR}/InstallManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstallManagerImpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetaPreres.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceContainer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkerThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unCompressManager.cpp
)
target_link_libraries(qan_engine_resources PUBLIC
  qan_adapters_filemanager qan_engine_file qan_engine_adaptersinterfaces qan_core)

# Templates: the shared cooked templates by path, their client handlers and
# the prefetch table by file extension.
qk_library(qan_engine_templates
  ${CMAKE_CURRENT_LIST_DIR}/TemplateDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrefetchFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../TemplateManager/TemplateObj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../TemplateManager/TemplatePickable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../TemplateManager/TemplateClientHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../TemplateManager/PrefetchTemplate.cpp
)
target_link_libraries(qan_engine_templates PUBLIC qan_engine_resources qan_adapters_filemanager qan_engine_file qan_core)

# Move classifiers: the resource that reads them for the gesture adapter.
qk_library(qan_engine_movegesture
  ${CMAKE_CURRENT_LIST_DIR}/../movegesture/MoveGestureResource.cpp
)
target_link_libraries(qan_engine_movegesture PUBLIC qan_engine_resources qan_engine_adaptersinterfaces qan_engine_file qan_core)

# Preloading and downloaded content: the preload manager with its thread and
# the next-map read-ahead, and the downloaded-content manager that mounts
# content roots.
qk_library(qan_engine_preload
  ${CMAKE_CURRENT_LIST_DIR}/DlcManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreloadManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreLoadManagerThread.cpp
)
target_link_libraries(qan_engine_preload PUBLIC
  qan_engine_actors qan_engine_display qan_engine_templates qan_engine_resources qan_adapters_filemanager
  qan_engine_file qan_core)
