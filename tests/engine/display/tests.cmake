list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GFXAdapterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorldViewProjTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GFXPrimitiveTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AFXParamsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameDrawingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZlistTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexBufferManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FogManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderPassTest.cpp
)
# Atlases, textures, materials and render targets; atlas fixtures are packed
# by the atlas tool's library.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UVAtlasTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialTest.cpp
)
# Vertex formats, patch grids and patches, meshes and quads, atlas batches.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PatchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AtlasDynamicObjectTest.cpp
)
# Particle generators: templates, FX descriptors, the pool and emission.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/particle/ParticleTemplateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/particle/ParticleGeneratorTest.cpp
)
# The per-frame particle update.
list(APPEND QK_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/particle/ParticleUpdateTest.cpp)
