# Tapes as data: the tape template, its clips, the curve sample records and
# the players that play tapes on their clocks.
qk_library(qan_engine_tapes
  ${CMAKE_CURRENT_LIST_DIR}/Clip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipWithActor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipPlayerWithActor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipBlob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/AlphaClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/AnimationClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/ColorClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/FXBaseClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/FXClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/GameplayEventClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/MaterialGraphicClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/MaterialGraphicDiffuseAlphaClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/MaterialGraphicDiffuseColorClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/MaterialGraphicEnableLayerClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/MaterialGraphicUVAnimRotationClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/MaterialGraphicUVRotationClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/MaterialGraphicUVScaleClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/MaterialGraphicUVScrollClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/MaterialGraphicUVTranslationClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/PivotClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/PropertyClipForms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/ProportionClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/RotationClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/ScaleClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/SizeClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/SoundSetClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/SpawnActorClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/TapeLauncherClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/TapeReferenceClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/TextClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clips/TranslationClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/AlphaClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/AnimationClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/ColorClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/FXClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/GameplayEventClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/MaterialGraphicClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/MaterialGraphicDiffuseAlphaClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/MaterialGraphicDiffuseColorClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/MaterialGraphicEnableLayerClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/MaterialGraphicUVAnimRotationClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/MaterialGraphicUVRotationClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/MaterialGraphicUVScaleClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/MaterialGraphicUVScrollClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/MaterialGraphicUVTranslationClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/PivotClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/ProportionClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/RotationClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/ScaleClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/SizeClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/SoundSetClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/SpawnActorClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/TextClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/TranslationClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapePlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TapeMetronome.cpp
  ${CMAKE_CURRENT_LIST_DIR}/curvehelper/CurveKeyValue.cpp
)
# The clip players that reach other tapes and other actors' tape cases live
# with the tape owners: the two libraries need each other.
target_link_libraries(qan_engine_tapes PUBLIC qan_engine_actors qan_engine_templates qan_engine_tape_owners qan_engine_soundcomponents qan_core)

# How tapes find their actors: from the owner's scene, the camera world, a
# widget or a page. Apart from the tapes themselves, as it reaches the game
# manager, the engine configuration and scenes.
qk_library(qan_engine_tape_resolvers
  ${CMAKE_CURRENT_LIST_DIR}/TapeActorResolvers.cpp
  # The menu anchor a page resolver follows lives with it (the game's
  # libraries link this one).
  ${PROJECT_SOURCE_DIR}/src/QK/gameplay/components/UI/QK_UIAnchor.cpp
)
target_link_libraries(qan_engine_tape_resolvers PUBLIC qan_engine_tapes qan_engine_scene qan_engine_singleton qan_engine_world qan_gameplay qan_core)

# What owns and runs tapes: the tape brick on a score's beat, the tape case and
# master tape components, and the clip players that nest tapes or launch a
# tape case's tapes. Apart from the tapes, as they reach the conductor, the
# template database, worlds and the music-track metronomes.
qk_library(qan_engine_tape_owners
  ${CMAKE_CURRENT_LIST_DIR}/TapeBrick.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/TapeLauncherClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipplayers/TapeReferenceClipPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/components/MasterTape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/components/TapeCase_Component.cpp
)
target_link_libraries(qan_engine_tape_owners PUBLIC qan_engine_tapes qan_engine_tape_resolvers qan_engine_musicband qan_engine_resources qan_engine_scene qan_engine_world qan_engine_services qan_core)
