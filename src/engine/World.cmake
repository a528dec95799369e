# Placed objects and the world they live in: pickables, the world update and
# the world manager that drives them.
qk_library(qan_engine_world
  picking/Pickable.cpp
  scene/WorldManager.cpp
  scene/WorldLogicLoaderRequest.cpp
  scene/WorldLogicLoaderInterface.cpp
  scene/WorldLogicLoaderThread.cpp
  scene/N3dTree.cpp
  scene/WorldUpdate.cpp
  actors/managers/ActorsManager.cpp
  actors/managers/FeedbackFXManager.cpp
  actors/managers/FeedbackFXManager_Template.cpp
  ${PROJECT_SOURCE_DIR}/src/gameplay/Managers/ActorSpawnPoolManager.cpp
  # Text areas lay out for placed objects: they read the localisation and
  # text managers (services) and the 2D resolution factors of pickables,
  # and carry inline actors.
  display/FontTextArea.cpp
  display/FontTextAreaStyle.cpp
  # Particle generators run as jobs of the world update, read the frame time
  # of the locator and emit along Bezier branches of placed actors.
  display/FxDescriptor.cpp
  display/particle/JobUpdateParticle.cpp
  display/particle/ParticuleGenerator.cpp
  display/particle/ParticuleGeneratorParameters.cpp
  display/particle/ParticuleGeneratorUpdate.cpp
  display/particle/ParticuleGeneratorFill.cpp
  display/particle/ParticuleGeneratorDraw.cpp
  actors/components/ParticleGeneratorComponent.cpp
  actors/components/FxBankComponent.cpp
  # The menu manager drives the UI menus of placed actors from the world
  # update.
  actors/managers/UIMenuManager.cpp
  actors/managers/ContextIconsManager.cpp
  actors/managers/ContextIconsManager_Template.cpp
  ui/UIMessagePage.cpp
)
# Particle emission draws one shared random sequence and must give the same
# particles on every build: no fused multiply-adds where the target has them.
target_compile_options(qan_engine_world PRIVATE -ffp-contract=off)

# Placed objects reach their scene and the scene reaches its actors: the two
# libraries depend on each other (static libraries, linked as a group).
target_link_libraries(qan_engine_world PUBLIC qan_engine_camera qan_engine_preload qan_engine_singleton qan_gameplay_common qan_engine_scene qan_engine_scheduler qan_engine_services qan_engine_templates qan_engine_resources qan_engine_display qan_core)

# Scenes, worlds, sub-scene actors, scene paths and the engine's base object
# factory, with the frieze objects and builders and the scene configurations
# that scenes hold.
qk_library(qan_engine_scene
  scene/Scene.cpp
  scene/SceneObjectPathUtils.cpp
  scene/SubSceneActor.cpp
  scene/World.cpp
  factory/EngineBaseObjectFactory.cpp
  display/Frieze/Frieze.cpp
  display/Frieze/FriezeBuilder.cpp
  display/Frieze/FriezeBuilder_MeshStatic.cpp
  display/Frieze/FriezeBuilder_Edges.cpp
  display/Frieze/FriezeBuilder_Collision.cpp
  display/Frieze/FriezeBuilder_Fill.cpp
  display/Frieze/FriezeBuilder_Archi.cpp
  display/Frieze/FriezeBuilder_Methods.cpp
  display/Frieze/FriezeBuilder_MeshAnim.cpp
  display/Frieze/FriezeBuilder_Overlay.cpp
  display/Frieze/FriezeBuilder_Pipe.cpp
  display/Frieze/FriezeBuilder_Fluid.cpp
  display/Frieze/DataFluid.cpp
  display/Frieze/DataFluidSimulation.cpp
  display/Frieze/FluidToDraw.cpp
  display/Frieze/FriezeBuilder_Outline.cpp
  display/Frieze/FriezeBuilder_StaticRuns.cpp
  display/Frieze/FriezeBuilder_Uvs.cpp
  display/Frieze/FriseConfig.cpp
  display/MetaFrieze/MetaFrieze.cpp
  display/MetaFrieze/MetaFriezeConfig.cpp
  ${PROJECT_SOURCE_DIR}/src/gameplay/SceneConfigs/SceneConfigs.cpp
  ${PROJECT_SOURCE_DIR}/src/gameplay/SceneConfigs/SceneConfigManager.cpp
  ${PROJECT_SOURCE_DIR}/src/gameplay/Managers/GameModeParameters.cpp
  ${PROJECT_SOURCE_DIR}/src/gameplay/Managers/BinaryClone.cpp
  ${PROJECT_SOURCE_DIR}/src/gameplay/AI/Utils/AIUtils.cpp
  ${PROJECT_SOURCE_DIR}/src/gameplay/Managers/RegionsManager.cpp
)
target_link_libraries(qan_engine_scene PUBLIC qan_engine_world qan_engine_actors qan_engine_physics qan_engine_events qan_engine_file qan_core)
# Frieze geometry compares single floats exactly (aligned corners, offsets of
# exactly 0 or 1, equal heights): no fused multiply-adds, so the same points
# give the same strips on every host.
target_compile_options(qan_engine_scene PRIVATE -ffp-contract=off)
