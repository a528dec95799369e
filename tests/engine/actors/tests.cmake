# Actors: component templates and actor templates, binds.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ActorTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActorTemplateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActorBindTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BindTest.cpp
)
# Screen-state components.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ViewStateComponentsTest.cpp
)
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AfterEffectComponentsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParticleGeneratorComponentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FxBankComponentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawableComponentsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunTimeTextureComponentsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimLightComponentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimMeshVertexComponentTest.cpp
)
# The bone animation components run over the demo character's files, cooked
# from the default data's sources.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/AnimLightComponentTest.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "QK_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
# The text manager's icon and preset tables.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UITextManagerTest.cpp
)
