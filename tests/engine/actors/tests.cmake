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
  ${CMAKE_CURRENT_LIST_DIR}/DrawableComponentsTest.cpp
)
# The text manager's icon and preset tables.
list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UITextManagerTest.cpp
)
