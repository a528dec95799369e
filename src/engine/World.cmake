# Placed objects and the world they live in: pickables, scenes, worlds, the
# world update and the world manager that drives them.
qk_library(qan_engine_world
  picking/Pickable.cpp
  scene/Scene.cpp
  scene/World.cpp
  scene/WorldManager.cpp
  scene/WorldUpdate.cpp
)
target_link_libraries(qan_engine_world PUBLIC qan_engine_services qan_engine_templates qan_engine_resources qan_engine_display qan_core)
