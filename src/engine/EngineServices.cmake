# The engine services that start-up and the main loop use, each in its own
# service folder, in one library while they are small.
qk_library(qan_engine_services
  AdaptersInterfaces/SoundAdapter.cpp
  AdaptersInterfaces/QANStreamingThread.cpp
  AdaptersInterfaces/VexoAdapter.cpp
  animation/AnimManager.cpp
  animation3D/Animation3DPlayer.cpp
  localisation/LocalisationManager.cpp
  localisation/LocalisationTemplate.cpp
  localisation/SafeFormat.cpp
  localisation/SmartLocId.cpp
  particles/QAN_ParticleGenerator.cpp
  resources/DlcManager.cpp
  resources/PreloadManager.cpp
  resources/ServiceThread.cpp
  scene/AliasManager.cpp
  scene/BootLoader.cpp
  sound/AuloAllocator.cpp
  sound/AuloInterface.cpp
  sound/MetronomeManager.cpp
  sound/SoundManager.cpp
  ui/ContextIconsManager.cpp
  ui/FeedbackFXManager.cpp
  ui/UITextManager.cpp
  zinput/ZInputManager.cpp
)
target_link_libraries(qan_engine_services PUBLIC aulo qan_engine_sounddata qk_platform_ax qk_platform_sysconf qan_engine_display qan_engine_templates qan_engine_movegesture qan_engine_resources qan_engine_vexo qan_engine_file qan_core)
