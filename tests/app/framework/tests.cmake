list(APPEND QK_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FrameworkTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationFrameworkTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConductorFrameTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameworkOptionsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FixedStepTest.cpp)

# The real program's tests. Where one is said to give the same on two runs,
# the release build makes that comparison: under the sanitizers the scripts
# run qk once (QK_TEST_ONE_RUN, see two_runs in QkTestLib.sh).

# The real program on a data root made by the pack tool, and without one.
add_test(NAME QkProgram.RunsFramesOnPackedDataAndExitsZero
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_program -DCASE=run
                 -P ${CMAKE_CURRENT_LIST_DIR}/RunQk.cmake)
add_test(NAME QkProgram.MissingDataSaysWhatItExpected
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_program_missing -DCASE=missing
                 -P ${CMAKE_CURRENT_LIST_DIR}/RunQk.cmake)
# The same run with remotes replayed from a scripted recording, and a damaged
# recording refused with the offset of the fault.
add_test(NAME QkProgram.ReplaysARemoteRecording
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DREMOTE_SCRIPT=$<TARGET_FILE:qk_remote_script>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_program_replay -DCASE=replay
                 -P ${CMAKE_CURRENT_LIST_DIR}/RunQk.cmake)
# A run with a microphone singing a file made by sox, and a file refused.
find_program(QK_SOX sox REQUIRED)
add_test(NAME QkProgram.RunsWithAMicrophoneFile
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack> -DSOX=${QK_SOX}
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_program_mic -DCASE=mic
                 -P ${CMAKE_CURRENT_LIST_DIR}/RunQk.cmake)
add_test(NAME QkProgram.BadRootAndUnknownOptionsAreNamed
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_program_badroot -DCASE=badroot
                 -P ${CMAKE_CURRENT_LIST_DIR}/RunQk.cmake)
set_tests_properties(QkProgram.RunsFramesOnPackedDataAndExitsZero QkProgram.MissingDataSaysWhatItExpected
                     QkProgram.ReplaysARemoteRecording QkProgram.BadRootAndUnknownOptionsAreNamed
                     QkProgram.RunsWithAMicrophoneFile
                     PROPERTIES TIMEOUT 120)
# Reproducible runs: identical digests of two replays, recordings finished on
# every way out, and write failures reported with the file's name.
foreach(case replay record unwritable)
  add_test(NAME QkProgram.Reproducible.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkReproducible.sh ${case} $<TARGET_FILE:qk>
                   $<TARGET_FILE:bundlepack> $<TARGET_FILE:qk_remote_script>
                   ${CMAKE_CURRENT_BINARY_DIR}/qk_reproducible_${case})
  set_tests_properties(QkProgram.Reproducible.${case} PROPERTIES TIMEOUT 240)
endforeach()
# The program on the project's own default data.
add_test(NAME QkProgram.LoadsTheDefaultAliasTable
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DDATA=${QK_DEFAULT_DATA} -DCASE=alias -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_default_data
                 -P ${CMAKE_CURRENT_LIST_DIR}/QkDefaultData.cmake)
# Language and action maps of the default data, actions fired by a remote.
add_test(NAME QkProgram.DefaultDataLanguageAndActions
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DREMOTE_SCRIPT=$<TARGET_FILE:qk_remote_script> -DDATA=${QK_DEFAULT_DATA} -DCASE=actions
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_default_actions
                 -P ${CMAKE_CURRENT_LIST_DIR}/QkDefaultData.cmake)
# A recorded remote connects its player; its Start button outside a song
# pauses nothing (a song's pause menu is the game's only pause).
add_test(NAME QkProgram.DefaultDataStartButtonOutsideASongPausesNothing
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DREMOTE_SCRIPT=$<TARGET_FILE:qk_remote_script> -DDATA=${QK_DEFAULT_DATA} -DCASE=pause
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_default_pause
                 -P ${CMAKE_CURRENT_LIST_DIR}/QkDefaultData.cmake)
# The module manager's share of the digest and its current module in the log.
add_test(NAME QkProgram.DefaultDataModulesDigest
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DDATA=${QK_DEFAULT_DATA} -DCASE=modules -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_default_modules
                 -P ${CMAKE_CURRENT_LIST_DIR}/QkDefaultData.cmake)
set_tests_properties(QkProgram.LoadsTheDefaultAliasTable QkProgram.DefaultDataLanguageAndActions
                     QkProgram.DefaultDataStartButtonOutsideASongPausesNothing PROPERTIES TIMEOUT 120)
set_tests_properties(QkProgram.DefaultDataModulesDigest PROPERTIES TIMEOUT 240)
# The mix written to a WAV by a headless run, the same bytes every time.
add_test(NAME QkProgram.AudioOutWritesTheConsoleTimeThatPassed
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkAudioOut.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_audio_out)
set_tests_properties(QkProgram.AudioOutWritesTheConsoleTimeThatPassed PROPERTIES TIMEOUT 120)
# A memory-resident sound played through the engine reaches the mix.
add_test(NAME QkProgram.PlaySoundIsHeardInTheMix
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkPlaySound.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:aulocook> ${CMAKE_CURRENT_BINARY_DIR}/qk_play_sound)
set_tests_properties(QkProgram.PlaySoundIsHeardInTheMix PROPERTIES TIMEOUT 120)
# The audio engine started through the sound adapter in a headless run.
add_test(NAME QkProgram.SoundAdapterDrivesTheAudioEngine
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkSound.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_sound)
set_tests_properties(QkProgram.SoundAdapterDrivesTheAudioEngine PROPERTIES TIMEOUT 120)
# Video output of the real program: frame files, their errors, the window.
foreach(case help screenshots refused window)
  add_test(NAME QkProgram.Video.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkVideo.sh ${case} $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                   ${CMAKE_CURRENT_BINARY_DIR}/qk_video_${case})
  set_tests_properties(QkProgram.Video.${case} PROPERTIES TIMEOUT 120)
endforeach()
# The frames the game presents, on the default data.
add_test(NAME QkProgram.Video.drawn
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkVideo.sh drawn $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_video_drawn ${QK_DEFAULT_DATA})
set_tests_properties(QkProgram.Video.drawn PROPERTIES TIMEOUT 180)
# A start map cooked and packed by the tools, loaded by the real program.
add_test(NAME QkProgram.LoadsAStartMap
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:datacook> ${PROJECT_SOURCE_DIR}/tools/datacook/samples/map
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_map)
set_tests_properties(QkProgram.LoadsAStartMap PROPERTIES TIMEOUT 180)
# The default data's demo map: an actor whose tape case loads the map's tapes.
add_test(NAME QkProgram.DemoMapWithATapeCase
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkTapeCaseMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_tapecase_map)
set_tests_properties(QkProgram.DemoMapWithATapeCase PROPERTIES TIMEOUT 180)
# The default data's vine map: a tweening Bezier tree, a linked marker, a rail.
add_test(NAME QkProgram.DemoMapWithAVine
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkVineMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_vine_map)
set_tests_properties(QkProgram.DemoMapWithAVine PROPERTIES TIMEOUT 180)
# The default data's screen-state demo map: the higher clear colour fills the
# frame, its tape's colour clip moves it, the near plane moved by a tape
# clips the quads in front of the camera, and the view-state digest stream is
# the same on two runs.
add_test(NAME QkProgram.DemoMapOfScreenState
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkViewStateMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_viewstate_map)
set_tests_properties(QkProgram.DemoMapOfScreenState PROPERTIES TIMEOUT 180)
# The save files made on the first start from the default data's banner
# palette, and found on the second.
add_test(NAME QkProgram.CreatesItsSaveFilesOnFirstStart
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkSaveFiles.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_save_files)
set_tests_properties(QkProgram.CreatesItsSaveFilesOnFirstStart PROPERTIES TIMEOUT 240)
# The start-up strap of the default data fading in on the frames qk writes.
add_test(NAME QkProgram.StrapFadesIn
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkSplash.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_strap)
set_tests_properties(QkProgram.StrapFadesIn PROPERTIES TIMEOUT 240)
# The HOME-button menu opened by a recorded remote, drawn on the frames qk writes.
add_test(NAME QkProgram.HomeMenuIsDrawn
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkHome.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_home)
set_tests_properties(QkProgram.HomeMenuIsDrawn PROPERTIES TIMEOUT 240)
# Disc-drive faults injected by qk: the disc message drawn on the frames qk
# writes, the game given back when the fault is lifted or held until power.
foreach(case recovered fatal refused)
  add_test(NAME QkProgram.DiscFault.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDiscFault.sh ${case} $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                   ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_disc_fault_${case})
  set_tests_properties(QkProgram.DiscFault.${case} PROPERTIES TIMEOUT 240)
endforeach()
# The game's save asked for by --save-at, listed by savedump and loaded by the
# next start; a cut commit or a killed write leaves the earlier save, and one
# still written when the frames run out is finished first.
foreach(case saved commit killed late refused)
  add_test(NAME QkProgram.SaveAt.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkSaveAt.sh ${case} $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                   $<TARGET_FILE:savedump> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_save_at_${case})
  set_tests_properties(QkProgram.SaveAt.${case} PROPERTIES TIMEOUT 240)
endforeach()
# The avatar database on the default data: its avatars and statuses in the
# verbose log, its record in the save in ascending id order, kept by the next start.
add_test(NAME QkProgram.AvatarDatabaseLogsAndSavesItsAvatars
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkAvatars.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:savedump> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_avatars)
set_tests_properties(QkProgram.AvatarDatabaseLogsAndSavesItsAvatars PROPERTIES TIMEOUT 180)
# The song database on the default data: its songs, modes and lengths in the
# verbose log as the default data's sources give them, its digest stream, its
# record in the save, read back by the next start.
add_test(NAME QkProgram.SongDatabaseLogsMeasuresAndSavesItsSongs
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkSongs.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:savedump> ${QK_DEFAULT_DATA} ${PROJECT_SOURCE_DIR}/tools/defaultdata/songs
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_songs)
set_tests_properties(QkProgram.SongDatabaseLogsMeasuresAndSavesItsSongs PROPERTIES TIMEOUT 180)
# The statistics and the mojo wallet on the default data: both records in the
# save, the boot count one higher at each start that loads it, the statistics
# on the digest lines.
add_test(NAME QkProgram.StatisticsCountBootsAndKeepTheWallet
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkStatistics.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:savedump> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_statistics)
set_tests_properties(QkProgram.StatisticsCountBootsAndKeepTheWallet PROPERTIES TIMEOUT 240)
# The content advisor on the default data: the suggestions of the first
# start in the verbose log, the same on a second first start, its digest
# stream, its record in the save, whose flags the next start keeps.
add_test(NAME QkProgram.ContentAdvisorPushesAndKeepsItsFlags
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkContentAdvisor.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:savedump> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_content_advisor)
set_tests_properties(QkProgram.ContentAdvisorPushesAndKeepsItsFlags PROPERTIES TIMEOUT 240)
# The gesture adapter's capture slots made at start-up and given back by the
# power button, on the default data.
add_test(NAME QkProgram.GestureCaptureSlotsFollowStartAndPower
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkGesture.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_gesture)
set_tests_properties(QkProgram.GestureCaptureSlotsFollowStartAndPower PROPERTIES TIMEOUT 180)
# The picture on screen in the digest: the same exactly while the frames are.
add_test(NAME QkProgram.DigestFollowsThePicture
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDigest.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_digest)
set_tests_properties(QkProgram.DigestFollowsThePicture PROPERTIES TIMEOUT 300)
# Going online against the project's local online server.
add_test(NAME QkProgram.OnlineAgainstTheLocalServer
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkOnline.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py ${QK_DEFAULT_DATA}
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_online)
# 240 frames keep it inside the CI budget; the script's default is 600.
set_tests_properties(QkProgram.OnlineAgainstTheLocalServer PROPERTIES TIMEOUT 600 ENVIRONMENT QK_ONLINE_FRAMES=240)
# The text line in the default font, with and without a font effect.
add_test(NAME QkProgram.TextLineInTheDefaultFont
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkText.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_text)
set_tests_properties(QkProgram.TextLineInTheDefaultFont PROPERTIES TIMEOUT 300)
# The text demo map: text boxes and a multi text box drawn as the reference
# pictures show them, the same on two runs.
add_test(NAME QkProgram.TextMapShowsItsTextBoxes
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkTextMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_text_map)
set_tests_properties(QkProgram.TextMapShowsItsTextBoxes PROPERTIES TIMEOUT 300)
# The UI demo map: a panel springing in with its lines, one fading in, drawn
# as the reference pictures show them, the same on two runs.
add_test(NAME QkProgram.UiMapShowsItsPanel
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkUiMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_ui_map)
set_tests_properties(QkProgram.UiMapShowsItsPanel PROPERTIES TIMEOUT 300)
# The UI text demo map: a localised line, a font-effect preset, an inline
# icon actor and an auto-fitted name drawn as the reference pictures show
# them, the same on two runs; another language shows its own line.
add_test(NAME QkProgram.UiTextMapShowsItsLines
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkUiTextMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_ui_text_map)
set_tests_properties(QkProgram.UiTextMapShowsItsLines PROPERTIES TIMEOUT 300)
# The render box demo map: a box with a drop shadow refits to a line a tape
# changes every second, in two languages, as the reference pictures show it.
add_test(NAME QkProgram.BoxMapFitsItsLines
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkBoxMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_box_map)
set_tests_properties(QkProgram.BoxMapFitsItsLines PROPERTIES TIMEOUT 300)
# The UI items demo map: a remote script moves the pulsing selection, ticks
# the check item, types a name into the text field through its keyboard
# lines and picks an entry of the dropdown, as the reference pictures and the
# log's answer lines show it.
add_test(NAME QkProgram.ItemsMapAnswersTheRemote
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkItemsMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_items_map)
set_tests_properties(QkProgram.ItemsMapAnswersTheRemote PROPERTIES TIMEOUT 300)
# The scrolling list demo map: a held direction walks down a ten-entry list
# whose window glides along, a scrollbar scrolls the text beside it, and a
# second remote joining makes the controllers menu draw two remotes.
add_test(NAME QkProgram.ListMapScrollsItsWindowAndDrawsEachRemote
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkListMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_list_map)
set_tests_properties(QkProgram.ListMapScrollsItsWindowAndDrawsEachRemote PROPERTIES TIMEOUT 300)
# The menu manager's demo map as a menu world: a held direction repeats over
# a list, a popup opens above the background effect and closes on its
# answer, the list closes on back, as the log and the reference pictures
# show it.
add_test(NAME QkProgram.MenusMapStacksRepeatsAndFrames
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkMenusMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_menus_map)
set_tests_properties(QkProgram.MenusMapStacksRepeatsAndFrames PROPERTIES TIMEOUT 300)
# A damaged save's system message spawned into the UI world as a menu,
# drawn, answered by a remote script and acted upon.
add_test(NAME QkProgram.SystemMessageIsAMenuOfTheUIWorld
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkSystemMessage.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_system_message)
set_tests_properties(QkProgram.SystemMessageIsAMenuOfTheUIWorld PROPERTIES TIMEOUT 240)
# The menu demo map: two pages shown one at a time; a remote script moves
# the D-pad focus, checks a box, picks a radio option, changes page and
# comes back, as the log and the reference pictures show it.
add_test(NAME QkProgram.MenuMapPagesCheckboxesAndRadio
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkMenuMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_menu_map)
set_tests_properties(QkProgram.MenuMapPagesCheckboxesAndRadio PROPERTIES TIMEOUT 300)
# The pointer demo map: the menu demo's pages with the cursor handler and a
# help bar; a remote script points at a button, presses and releases it and
# does the same with the back button, as the log, the digest's cursors
# stream and the reference pictures show it.
add_test(NAME QkProgram.PointerMapPressesButtonsWithTheCursor
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkPointerMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_pointer_map)
set_tests_properties(QkProgram.PointerMapPressesButtonsWithTheCursor PROPERTIES TIMEOUT 300)
# The particle demo map: its emitter loaded and moving in the digest, the
# same frames and digests on two runs, its fountain as the golden frames.
add_test(NAME QkProgram.ParticlesMapShowsItsSparks
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkParticlesMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_particles_map)
set_tests_properties(QkProgram.ParticlesMapShowsItsSparks PROPERTIES TIMEOUT 300)
# The vine map's effects: leaves flowing along the dancing branch (golden
# frames, the same on two runs) and the tape's bursts.
add_test(NAME QkProgram.VineMapPlaysItsEffects
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkVineFxMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_vine_fx_map)
set_tests_properties(QkProgram.VineMapPlaysItsEffects PROPERTIES TIMEOUT 300)
# The feedback demo map: a material's feedback sound heard and its sparks
# seen from its frame, the same mix, frames and digests on two runs.
add_test(NAME QkProgram.FeedbackMapPlaysTheTableSound
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFeedbackMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_feedback_map)
set_tests_properties(QkProgram.FeedbackMapPlaysTheTableSound PROPERTIES TIMEOUT 240)
# The widgets demo map: a button's elements spawned off screen, linked and
# faded in by its "INIT" tape, as the reference pictures show them.
add_test(NAME QkProgram.WidgetsMapShowsItsButton
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkWidgetsMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_widgets_map)
set_tests_properties(QkProgram.WidgetsMapShowsItsButton PROPERTIES TIMEOUT 300)
# The drawables demo map: material quads, a tape-driven quad, a wobbling
# atlas mesh, a spinning sprite and a flip-book, as the reference pictures
# show them.
add_test(NAME QkProgram.DrawablesMapShowsItsPictures
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDrawablesMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_drawables_map)
set_tests_properties(QkProgram.DrawablesMapShowsItsPictures PROPERTIES TIMEOUT 300)
# The video demo map: a clip on a preview channel shown on a surface and
# patched into a second quad, frames and mix the same on two runs.
add_test(NAME QkProgram.VideoMapShowsItsClip
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkVideoMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_video_map)
set_tests_properties(QkProgram.VideoMapShowsItsClip PROPERTIES TIMEOUT 300)
# The animated-character demo map: a tape-driven and a tree-driven bone
# character, their frames and bone-pose digest the same on two runs.
add_test(NAME QkProgram.CharacterMapAnimatesItsFigures
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkCharacterMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_character_map)
set_tests_properties(QkProgram.CharacterMapAnimatesItsFigures PROPERTIES TIMEOUT 300)
# The animation-tree demo map: two tree-driven figures whose logged plays
# follow their trees' node kinds, the same on two runs.
add_test(NAME QkProgram.AnimTreeMapPlaysEveryNodeKind
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkAnimTreeMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_animtree_map)
set_tests_properties(QkProgram.AnimTreeMapPlaysEveryNodeKind PROPERTIES TIMEOUT 300)
# The music demo map: its music box's tree heard in the mix, part after part,
# changing with its input.
add_test(NAME QkProgram.MusicMapPlaysItsTreePartByPart
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkMusicMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_music_map)
set_tests_properties(QkProgram.MusicMapPlaysItsTreePartByPart PROPERTIES TIMEOUT 300)
# The 3D character demo map: a skinned 3D box with a hat, stepping on at
# each loop of its clip, turned by its tape, as the reference pictures show.
add_test(NAME QkProgram.Mesh3DMapStepsTurnsAndWearsItsHat
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkMesh3DMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_mesh3d_map)
set_tests_properties(QkProgram.Mesh3DMapStepsTurnsAndWearsItsHat PROPERTIES TIMEOUT 300)
# The frieze demo map: cooked friezes drawn at their cook place and
# re-placed elsewhere, as the reference pictures show them.
add_test(NAME QkProgram.FriezeMapShowsItsStrips
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFriezeMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_frieze_map)
set_tests_properties(QkProgram.FriezeMapShowsItsStrips PROPERTIES TIMEOUT 300)
# The built frieze demo map: strips, corners and fans made at load from the
# friezes' points.
add_test(NAME QkProgram.FriezeMapBuildsFromPoints
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFriezeMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_frieze_built
                 world/demo/frieze_built.isc frieze_built)
set_tests_properties(QkProgram.FriezeMapBuildsFromPoints PROPERTIES TIMEOUT 300)
# The architecture frieze demo map: platforms built at load, the same as
# their cooked build; then with their collision lines shown.
add_test(NAME QkProgram.FriezeArchitectureMapBuiltOrCooked
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFriezeMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_friezes
                 world/demo/friezes.isc friezes world/demo/friezes_cooked.isc)
set_tests_properties(QkProgram.FriezeArchitectureMapBuiltOrCooked PROPERTIES TIMEOUT 300)
add_test(NAME QkProgram.FriezeCollisionShown
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFriezeMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_friezes_collision
                 world/demo/friezes.isc friezes_collision world/demo/friezes_cooked.isc --show-collision)
set_tests_properties(QkProgram.FriezeCollisionShown PROPERTIES TIMEOUT 300)
# The frieze build-methods demo map: a roundness loop and a capped strip
# built at load, the same as their cooked build.
add_test(NAME QkProgram.FriezeMethodsMapBuiltOrCooked
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFriezeMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_frieze_methods
                 world/demo/frieze_methods.isc frieze_methods world/demo/frieze_methods_cooked.isc)
set_tests_properties(QkProgram.FriezeMethodsMapBuiltOrCooked PROPERTIES TIMEOUT 300)
# Swaying strips, overlay decorations and atlas shapes: they move between
# frames, the same on two runs, and the cooked scene shows the same frames.
add_test(NAME QkProgram.FriezeSwayMapBuiltOrCooked
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFriezeMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_frieze_sway
                 world/demo/frieze_sway.isc frieze_sway world/demo/frieze_sway_cooked.isc)
set_tests_properties(QkProgram.FriezeSwayMapBuiltOrCooked PROPERTIES TIMEOUT 300
                     ENVIRONMENT "FRIEZE_OBJECTS=4;FRIEZE_SWAYS=1")
# Pipes, a patched pipe, a frame and a pool built at load, the same on two
# runs and as their cooked build. The DROP tape lets a stone fall into the
# pool: against a run without it, the water ripples from where it entered
# and nothing else in the picture changes.
add_test(NAME QkProgram.FriezePipesMapBuiltOrCooked
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFriezeMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_frieze_pipes
                 world/demo/frieze_pipes.isc frieze_pipes world/demo/frieze_pipes_cooked.isc)
# The pool's texture scrolls: frames 20 and 60 differ, each its own reference.
set_tests_properties(QkProgram.FriezePipesMapBuiltOrCooked PROPERTIES TIMEOUT 300
                     ENVIRONMENT "FRIEZE_OBJECTS=7;FRIEZE_SWAYS=1;FRIEZE_RIPPLE=DROP 245x110+388+245;FRIEZE_LOG_LINE=Start map: 'stone' swims in 'pool'")
# The game manager's players in the digest, the same on two runs.
add_test(NAME QkProgram.DigestShowsThePlayers
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkPlayers.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_players)
set_tests_properties(QkProgram.DigestShowsThePlayers PROPERTIES TIMEOUT 300)
# The editor mode on the default data: the demo map's click track is heard.
add_test(NAME QkProgram.EditorPlaysTheDemoMapsMusic
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkEditorMusic.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_editor_music)
set_tests_properties(QkProgram.EditorPlaysTheDemoMapsMusic PROPERTIES TIMEOUT 300)
# The default data's first song played by the editor mode: its tune, its
# stage's tape and its coach's clip on the main channel, the same on two runs.
add_test(NAME QkProgram.EditorPlaysTheFirstSong
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFirstSong.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${PROJECT_SOURCE_DIR}/tools/defaultdata/songs/StepOne ${QK_FIRST_SONG_REPLAYS}
                 ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_first_song)
set_tests_properties(QkProgram.EditorPlaysTheFirstSong PROPERTIES TIMEOUT 400)
# The first song's trained classifiers score its good replay above its
# still one on every move, and tell the three moves apart.
add_test(NAME QkProgram.FirstSongClassifiersScoreTheGoodReplayAboveTheStillOne
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFirstSongMoves.sh $<TARGET_FILE:kntclassifier> ${QK_DEFAULT_DATA}
                 ${PROJECT_SOURCE_DIR}/tools/defaultdata/songs/StepOne ${QK_FIRST_SONG_REPLAYS})
# The first song's coach clip on the engine's main channel at three instants.
add_test(NAME QkProgram.FirstSongCoachOnTheMainChannel
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFirstSongCoach.sh $<TARGET_FILE:vexoplay> ${QK_DEFAULT_DATA}
                 ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_first_song_coach)
# The title screen of the default data and its start page music.
add_test(NAME QkProgram.TitleScreenPlaysTheStartPageMusic
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkMenuMusic.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_menu_music)
set_tests_properties(QkProgram.TitleScreenPlaysTheStartPageMusic PROPERTIES TIMEOUT 300)
# The title's first showing: the earlier editions' popup once, the public
# cheat typed on the D-pad, the flow stream.
add_test(NAME QkProgram.TitleFirstShowing
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkTitleStartup.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_title_startup)
set_tests_properties(QkProgram.TitleFirstShowing PROPERTIES TIMEOUT 400)
# From the title into the first song of the default data and on to the recap.
add_test(NAME QkProgram.FrontEndTitleSongRecap
         COMMAND ${CMAKE_COMMAND} -DQK=$<TARGET_FILE:qk> -DBUNDLEPACK=$<TARGET_FILE:bundlepack>
                 -DREMOTE_SCRIPT=$<TARGET_FILE:qk_remote_script> -DDATA=${QK_DEFAULT_DATA}
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/qk_frontend_song -P ${CMAKE_CURRENT_LIST_DIR}/QkFrontEndSong.cmake)
set_tests_properties(QkProgram.FrontEndTitleSongRecap PROPERTIES TIMEOUT 700)
# Plus twice during the first song on the title path: the song's score stops
# (its digest stream stays still), the pause page shows and its music is
# heard, then the song resumes where it stopped and reaches the recap.
add_test(NAME QkProgram.PlusPausesAndResumesTheSong
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkPauseSong.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_pause_song)
set_tests_properties(QkProgram.PlusPausesAndResumesTheSong PROPERTIES TIMEOUT 400)
# The main player's remote lost during the first song: the lost-remote
# message shows on the popups screen over the paused song, the remote's A
# answers it once back and the song resumes; the popup equals its reference
# picture and two runs print the same digest.
add_test(NAME QkProgram.LostRemoteMessageIsAPopupAnsweredByA
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkLostRemote.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_lost_remote)
set_tests_properties(QkProgram.LostRemoteMessageIsAPopupAnsweredByA PROPERTIES TIMEOUT 400)
# The pause menu's buttons with the D-pad: the focus moves down, down and up,
# lit on the focused button while the song is paused, validate restarts the
# song from the main menu; frames the same on two runs.
add_test(NAME QkProgram.PauseMenuChosenWithTheDPad
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkPauseChoice.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_pause_choice)
set_tests_properties(QkProgram.PauseMenuChosenWithTheDPad PROPERTIES TIMEOUT 400)
# The first song from the title on the default data with its replays for
# that path: heard, seen at three instants, booked by the recap, the same on
# two runs, the good dance scoring above the still one.
add_test(NAME QkProgram.FirstSongFromTheTitle
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkTitleSong.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:savedump> ${QK_DEFAULT_DATA} ${PROJECT_SOURCE_DIR}/tools/defaultdata/songs/StepOne
                 ${QK_FIRST_SONG_REPLAYS} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_title_song)
set_tests_properties(QkProgram.FirstSongFromTheTitle PROPERTIES TIMEOUT 600)
# The results page after the first song on the title path: the winner's
# panel with its stars, name and score, the progression and the continue
# button, enabled once the mojo and progression steps have run.
add_test(NAME QkProgram.ResultsPageAfterTheFirstSong
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkResults.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${QK_FIRST_SONG_REPLAYS} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_results)
set_tests_properties(QkProgram.ResultsPageAfterTheFirstSong PROPERTIES TIMEOUT 600)
# Two remotes dance the first song from the title: a HUD panel and a race
# gauge beacon for each, the results page with both dancers (the second
# place revealed by the entry tape); frames and digests the same on two runs.
add_test(NAME QkProgram.TwoRemotesDanceTheFirstSong
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkTwoRemotes.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_two_remotes)
set_tests_properties(QkProgram.TwoRemotesDanceTheFirstSong PROPERTIES TIMEOUT 600)
# The song HUD's karaoke meter with and without a microphone, and its pause
# symbol while the song is paused; the HUD widgets' digest stream.
add_test(NAME QkProgram.SongHudMeterAndPauseSymbol
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkHudMicPause.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_hud_mic_pause)
set_tests_properties(QkProgram.SongHudMeterAndPauseSymbol PROPERTIES TIMEOUT 400)
# The name finder of fixed ids: the ids of texts it prints are the engine's
# (letter case ignored), and the names it finds for the menu manager's
# common-menu ids are the ones the menu demo's data uses.
add_test(NAME QkTools.SidsearchFindsNamesOfFixedIds
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkSidsearch.sh $<TARGET_FILE:sidsearch>
                 ${PROJECT_SOURCE_DIR}/tools/defaultdata/demo/menus.isc.txt)
# The boot on the default data with its seven bundles: splash logo,
# microphone notice, the maker's logo clip and the loading page, none
# shortened by a button, then the title; a disc without one of the bundles
# shows the fatal disc message and never the title.
foreach(case boot nobundle)
  add_test(NAME QkProgram.Boot.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkBoot.sh ${case} $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                   $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                   ${CMAKE_CURRENT_BINARY_DIR}/qk_boot_${case})
  set_tests_properties(QkProgram.Boot.${case} PROPERTIES TIMEOUT 400)
endforeach()
# The popups screen's journey and how-to layouts: three game messages raised
# one after another, each drawn in its layout with its texts or pictures and
# closed by the remote, as the reference pictures show them.
add_test(NAME QkProgram.JourneyAndHowtoPopupsShowInTheirLayouts
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkPopupLayouts.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_popup_layouts)
set_tests_properties(QkProgram.JourneyAndHowtoPopupsShowInTheirLayouts PROPERTIES TIMEOUT 240)
# The viewport demo map: a menu scene framed by a rolled fixed camera, a
# window onto a stage in the top right quarter whose quad a debug button
# flashes, and a menu loop that starts a second after the scene appears, as
# the reference pictures and the mix show.
add_test(NAME QkProgram.ViewportMapShowsItsWindowAndStartsItsMusic
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkViewportMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_viewport_map)
set_tests_properties(QkProgram.ViewportMapShowsItsWindowAndStartsItsMusic PROPERTIES TIMEOUT 300)
# The title's gift popup for saves of earlier editions: its texts from the
# system messages' text table with the editions put in, closed by the remote.
add_test(NAME QkProgram.TitleGiftPopupShowsItsTexts
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkTitleGiftPopup.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_title_gift)
set_tests_properties(QkProgram.TitleGiftPopupShowsItsTexts PROPERTIES TIMEOUT 240)
# The dialog demo map: a speaker's balloon from the spawn pool revealing the
# lines its tape gives it, a character an update.
add_test(NAME QkProgram.DialogMapRevealsLinesInABalloon
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDialogMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_dialog_map)
set_tests_properties(QkProgram.DialogMapRevealsLinesInABalloon PROPERTIES TIMEOUT 300)

# The parental code on the on-screen keyboard from the song selection: a
# wrong code refused with its explanation, the right one accepted, neither
# in the log.
add_test(NAME QkProgram.ParentalKeyboardRefusesAWrongCodeAndTakesTheRightOne
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkParentalKeyboard.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_parental_keyboard)
set_tests_properties(QkProgram.ParentalKeyboardRefusesAWrongCodeAndTakesTheRightOne PROPERTIES TIMEOUT 300)

# The title left alone for the configured time (cooked short for the test)
# starts the attract mode: its card, then the default song with its coach
# and music, unscored; A during the demonstration brings the title back.
add_test(NAME QkProgram.TitleLeftAloneStartsTheAttractMode
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkAttract.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook> ${QK_DEFAULT_DATA}
                 ${PROJECT_SOURCE_DIR}/tools/defaultdata/gameconfig.tpl.txt ${CMAKE_CURRENT_BINARY_DIR}/qk_attract)
set_tests_properties(QkProgram.TitleLeftAloneStartsTheAttractMode PROPERTIES TIMEOUT 1500)
# The song selection's carousel turned by the remote on the default data: the home group, the
# disc's songs and the shop group in turn by the D-pad and their scroll
# tapes, a held RIGHT's fast turn, the pointer on the left arrow and resting
# on "Step One", which it then chooses for the pre-lobby; the recommended song's
# preview in the mix; eight frames match their reference pictures and two
# runs print the same digests and mix.
add_test(NAME QkProgram.SongCarouselTurnedByTheRemote
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkCarousel.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook> ${QK_DEFAULT_DATA}
                 ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_carousel)
set_tests_properties(QkProgram.SongCarouselTurnedByTheRemote PROPERTIES TIMEOUT 900)
# The effects demo map: a stage's beat bursts played by its tape through the
# FX controller and bank, an emitter, and a crowd of 200 baked dancers in
# three depth bands; the same frames on two runs and the golden pictures.
add_test(NAME QkProgram.EffectsMapShowsBurstsSparksAndCrowd
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkEffectsMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_effects_map)
set_tests_properties(QkProgram.EffectsMapShowsBurstsSparksAndCrowd PROPERTIES TIMEOUT 300)
# A main-menu button pressed with the remote's pointer: from the title, the
# first player's arrow onto the song selection's "Dance", gold under it,
# orange while held, let go into the pre-lobby; reference pictures, the same
# frames and digests on two runs.
add_test(NAME QkProgram.MainMenuButtonPressedWithThePointer
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkMainMenuPointer.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_main_menu_pointer)
set_tests_properties(QkProgram.MainMenuButtonPressedWithThePointer PROPERTIES TIMEOUT 300)
# Leaving the pre-lobby for the lobby before a first classic song, the game
# shows the first how-to over the lobby, which waits until A closes it; with
# the help screens off the menus reach the song with no popup.
add_test(NAME QkProgram.PreLobbyAsksForTheHowtoBeforeTheLobby
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkHowtoFlow.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_howto_flow)
set_tests_properties(QkProgram.PreLobbyAsksForTheHowtoBeforeTheLobby PROPERTIES TIMEOUT 300)
# The controller demo map: a 2D picture's labels spawned and placed on the
# bones of its animation.
add_test(NAME QkProgram.ControllerMapLabelsSitOnTheirBones
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkControllerMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_controller_map)
set_tests_properties(QkProgram.ControllerMapLabelsSitOnTheirBones PROPERTIES TIMEOUT 300)

# The tracking client against the project's local online server: one login
# with its five fields, the same requests on two runs; the save holds the
# offline clustering's record and the tracking tags' records.
add_test(NAME QkProgram.TrackingLogsInAndTheSaveHoldsItsRecords
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkTracking.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 $<TARGET_FILE:savedump> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_tracking)
set_tests_properties(QkProgram.TrackingLogsInAndTheSaveHoldsItsRecords PROPERTIES TIMEOUT 900)
# The game's tracking tags from the title through the first song to its
# recap, received by the local online server: the title's two tags, then
# the song's two, their texts equal to a golden file and alike on two runs.
add_test(NAME QkProgram.TrackingSendsTheSongsTags
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkTrackingSong.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_tracking_song)
set_tests_properties(QkProgram.TrackingSendsTheSongsTags PROPERTIES TIMEOUT 900)
# The meta-frieze demo map: friezes of two configurations and the two friezes
# a meta-frieze's configuration lays along its line, built at load or by the
# cooker (the scene's load step lists friezes and actors, so four objects).
add_test(NAME QkProgram.FriezeMetaMapBuiltOrCooked
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFriezeMap.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_frieze_meta
                 world/demo/frieze_meta.isc frieze_meta world/demo/frieze_meta_cooked.isc)
set_tests_properties(QkProgram.FriezeMetaMapBuiltOrCooked PROPERTIES TIMEOUT 300 ENVIRONMENT
                     "FRIEZE_OBJECTS=4;FRIEZE_LOG_LINE=Frieze 'cliff_1': 2 collision lines, 8 points")
# The dancer cards on the default data with the carousel's and the card
# list's covers: three cards made and saved by the game, the list opened
# from the song selection's button, a card taken and saved once on leaving,
# the list opened again and another card deleted after its question, saved
# once more on leaving; savedump reads the cards back; reference pictures,
# the same frames and digests on two runs.
add_test(NAME QkProgram.DancerCardsTakenFromTheSongSelection
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDancercards.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook> $<TARGET_FILE:savedump> ${QK_DEFAULT_DATA}
                 ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_dancercards)
set_tests_properties(QkProgram.DancerCardsTakenFromTheSongSelection PROPERTIES TIMEOUT 600)

# The battle mode reached by qk --battle with two remotes: a song without two
# related songs refused back to the song selection, the battle song taken and
# fought to its results (HUD, transition page, rounds table, mix); a second,
# shorter run alike as far as it goes.
add_test(NAME QkProgram.BattleRefusedThenFoughtToItsResults
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkBattle.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_battle)
set_tests_properties(QkProgram.BattleRefusedThenFoughtToItsResults PROPERTIES TIMEOUT 1800)
# The online dance floor's client in qk against the local server's
# dance-floor service: one token check, accepted, alike on two runs.
add_test(NAME QkProgram.DanceFloorChecksTheToken
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDanceFloor.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py ${QK_DEFAULT_DATA}
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_dance_floor)
set_tests_properties(QkProgram.DanceFloorChecksTheToken PROPERTIES TIMEOUT 600)

# A three-song workout reached by qk --fitness: the programme chosen, the
# playlist made of StepOne three times, each song danced and booked by its
# recap (its texts and records logged, its music heard), "next" after six
# seconds, "Quit" back to the programme; two runs alike.
add_test(NAME QkProgram.FitnessWorkoutOfThreeSongs
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFitness.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_fitness)
set_tests_properties(QkProgram.FitnessWorkoutOfThreeSongs PROPERTIES TIMEOUT 1200)

# The first song's mash-up reached by qk --mashup, one remote dancing: the
# blocks' harlequin events and coaches equal tables, a frame of each block's
# coach, the tune whole in the mix, the moves scored, one mash-up counted in
# the save; two runs alike.
add_test(NAME QkProgram.MashupAlternatesTheCoachesBlockByBlock
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkMashup.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:savedump> ${QK_DEFAULT_DATA}
                 ${PROJECT_SOURCE_DIR}/tools/defaultdata/songs/StepOne/StepOne_music.tpl.txt
                 ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_mashup)
set_tests_properties(QkProgram.MashupAlternatesTheCoachesBlockByBlock PROPERTIES TIMEOUT 900)

# The song carousel's on-stage cover in qk on the default data with the
# carousel's covers and Step One given an on-stage mode: the ring turned to
# the game-mode group, the cover's drawn song and mode name, its validation
# through the lobby to the on-stage module; two reference pictures, the
# same frames and digests on two runs.
add_test(NAME QkProgram.OnStageReachedFromItsModeCover
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkModeCover.sh onstage $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook> ${QK_DEFAULT_DATA}
                 ${PROJECT_SOURCE_DIR}/tools/defaultdata/songs/StepOne/StepOne_desc.tpl.txt
                 ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_modecover)
set_tests_properties(QkProgram.OnStageReachedFromItsModeCover PROPERTIES TIMEOUT 900)
# The same way to the mash-up: the default data's Step One offers its
# mash-up, the ring turned to the game-mode group lands on the mash-up cover,
# validated it leads through the lobby to the mash-up module, whose second
# block shows RetroStep's coach; two reference pictures, the same frames and
# digests on two runs.
add_test(NAME QkProgram.MashupReachedFromItsModeCover
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkModeCover.sh mashup $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook> ${QK_DEFAULT_DATA}
                 ${PROJECT_SOURCE_DIR}/tools/defaultdata/songs/StepOne/StepOne_desc.tpl.txt
                 ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_mashupcover)
set_tests_properties(QkProgram.MashupReachedFromItsModeCover PROPERTIES TIMEOUT 900)
# The same way to the party master, Step One given its party-master mode:
# the ring's party-master cover, at the end of the shop covers' group, is
# reached by turning the ring left past the game-mode group; validated, it
# makes the mode's module and leads through the lobby to the party master's
# dance, whose remote screen shows the four panels; two reference pictures,
# the same frames and digests on two runs.
add_test(NAME QkProgram.PartyMasterReachedFromItsModeCover
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkModeCover.sh partymaster $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook> ${QK_DEFAULT_DATA}
                 ${PROJECT_SOURCE_DIR}/tools/defaultdata/songs/StepOne/StepOne_desc.tpl.txt
                 ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_partymastercover)
set_tests_properties(QkProgram.PartyMasterReachedFromItsModeCover PROPERTIES TIMEOUT 900)
# Bought songs moved by qk between internal memory and the SD card through
# the SD card manager: whole and checked with cmp, or kept on the card when
# the card is lost during the move.
foreach(case moved removed)
  add_test(NAME QkProgram.SdCard.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkSdCard.sh ${case} $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                   ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_BINARY_DIR}/qk_sd_card_${case})
  set_tests_properties(QkProgram.SdCard.${case} PROPERTIES TIMEOUT 240)
endforeach()
# The dance floor's playlist in qk on the main menu against a scripted
# service: time, playlist, time every 120 s, the next song's playlist once the
# first runs out; alike on two runs.
add_test(NAME QkProgram.DanceFloorFollowsThePlaylist
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDanceFloorPlaylist.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py ${QK_DEFAULT_DATA}
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_dance_floor_playlist)
set_tests_properties(QkProgram.DanceFloorFollowsThePlaylist PROPERTIES TIMEOUT 900)

# A dancer card made in qk without any card: the song selection's card
# button opens the avatar page; the pointer walks avatar, country, questions
# and the name keyboard; the list shows the new card; the module saves once
# on leaving and savedump reads the card back; reference pictures of each
# page, the same frames and digests on two runs.
add_test(NAME QkProgram.DancerCardCreatedFromTheSongSelection
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDancercardCreate.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook> $<TARGET_FILE:savedump> ${QK_DEFAULT_DATA}
                 ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_dancercard_create)
set_tests_properties(QkProgram.DancerCardCreatedFromTheSongSelection PROPERTIES TIMEOUT 600)
# The pre-lobby's versions and its high-score button: the song's leaderboard
# with its lines, title and cover; the same frames and digests on two runs.
add_test(NAME QkProgram.LeaderboardReachedFromThePreLobby
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkLeaderboard.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_leaderboard)
set_tests_properties(QkProgram.LeaderboardReachedFromThePreLobby PROPERTIES TIMEOUT 300)
# The battle reached from the song carousel's battle cover in qk on the
# default data with the carousel's covers: the cover's drawn battle song,
# its validation through the lobby to the battle module and its first round
# under the battle's HUD; two reference pictures, the same frames and
# digests on two runs.
add_test(NAME QkProgram.BattleReachedFromItsModeCover
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkBattleCover.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook> ${QK_DEFAULT_DATA}
                 ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_battlecover)
set_tests_properties(QkProgram.BattleReachedFromItsModeCover PROPERTIES TIMEOUT 900)
# The extras reached from the song selection's extras button in qk: a box
# of the game's options unticked and saved once as the extras are left for
# the credits, which roll to their end and go back by themselves; reference
# pictures, the same frames and digests on two runs.
add_test(NAME QkProgram.ExtrasFromTheSongSelection
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkExtras.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook> ${QK_DEFAULT_DATA}
                 ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_extras)
set_tests_properties(QkProgram.ExtrasFromTheSongSelection PROPERTIES TIMEOUT 900)
# A song bought and downloaded through the game's shop connection against the
# local server serving the default song shop: its content installed byte for
# byte, the song in the song selection's carousel (two reference frames),
# two runs alike; a song the shop does not sell is not bought.
add_test(NAME QkProgram.ShopBuysASong
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkShop.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook>
                 ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py ${QK_DEFAULT_DATA} ${QK_DEFAULT_SHOP}
                 ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_shop)
set_tests_properties(QkProgram.ShopBuysASong PROPERTIES TIMEOUT 600)
# The shop reached in qk from the song selection's shop cover with no online
# service: its loading page, then its carousel offline with the offline
# cover, the game's locked songs for mojo with their pictures (one bought
# through its message: the counter falls, the save holds the mode open, the
# album's pre-lobby offers it; or the message cancelled: the mode stays
# locked and out of the pre-lobby) and the filter button, which turns to
# the next list; reference pictures of each, two runs of each alike.
add_test(NAME QkProgram.ShopOpensFromTheSongSelection
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkShopScreens.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:savedump> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_shop_screens)
set_tests_properties(QkProgram.ShopOpensFromTheSongSelection PROPERTIES TIMEOUT 600)
# A song bought in qk through the shop's own pages against the local server:
# from the song selection into the shop, the song's details, the purchase's
# confirmation with its figures (no parental code: the console lets the
# shop sell), the download, and back to the song selection with the song;
# its content byte for byte the server's; reference pictures of each page,
# two runs alike.
add_test(NAME QkProgram.ShopPurchaseThroughItsPages
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkShopPurchase.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 ${QK_DEFAULT_DATA} ${QK_DEFAULT_SHOP} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_shop_purchase)
set_tests_properties(QkProgram.ShopPurchaseThroughItsPages PROPERTIES TIMEOUT 900)
# The workout reached from the song selection in qk: the workout's home cover
# (in the place of the right home cover) lit by the D-pad hands the focus to
# its button, whose press leads to the programme; the workout's music heard
# from the button's light on; two reference pictures, the same frames and
# digests on two runs.
add_test(NAME QkProgram.FitnessReachedFromItsHomeCover
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkFitnessMenu.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook> ${QK_DEFAULT_DATA}
                 ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_fitnessmenu)
set_tests_properties(QkProgram.FitnessReachedFromItsHomeCover PROPERTIES TIMEOUT 900)
# The first song's party-master map reached by qk --partymaster (its module
# made through the module factory): the four previews of beats 16 to 24 on
# their channels, the choice window, the master's pick of the song switch,
# RetroStep's coach on the main channel from beat 16 and its own map from
# beat 24 equal tables; frames of the coaches; two runs alike.
add_test(NAME QkProgram.PartyMasterSwitchesToTheChosenSong
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkPartyMaster.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_partymaster)
set_tests_properties(QkProgram.PartyMasterSwitchesToTheChosenSong PROPERTIES TIMEOUT 900)
# Bought songs on the extras' archives pages with a song on the SD card: the
# SD tab lists it and its action page moves it to the console's memory with
# the progress shown (a byte-for-byte copy, two runs alike), or the card is
# pulled during the move, which is cancelled with the song whole on the card;
# a damaged card says so on the SD tab only, as each forced card fault does.
foreach(case moved removed damaged faults)
  add_test(NAME QkProgram.Archives.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkArchives.sh ${case} $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                   $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook> ${QK_DEFAULT_DATA}
                   ${CMAKE_CURRENT_LIST_DIR}/golden
                   ${CMAKE_CURRENT_BINARY_DIR}/qk_archives_${case})
  set_tests_properties(QkProgram.Archives.${case} PROPERTIES TIMEOUT 900)
endforeach()

# Onto the dance floor from the song selection's floor button and off it
# with Back, against the local server's dance-floor service: loading, the
# dancer-card question, home, back to the song selection; reference
# pictures, the same frames on two runs; the service stopped on home ends on
# the server-out-of-reach message.
add_test(NAME QkProgram.DanceFloorEnteredAndLeftFromTheSongSelection
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDanceFloorEnter.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_dance_floor_enter)
set_tests_properties(QkProgram.DanceFloorEnteredAndLeftFromTheSongSelection PROPERTIES TIMEOUT 900)
# After the first song in qk: the results page, back to the song selection,
# pictograms switched off in the extras (saved once) and B back, the next
# song without pictograms; reference pictures, two runs alike.
add_test(NAME QkProgram.AfterTheFirstSongPictogramsOff
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkAfterTheSong.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> $<TARGET_FILE:datacook> ${QK_DEFAULT_DATA}
                 ${PROJECT_SOURCE_DIR}/tools/defaultdata/songs/StepOne
                 ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_afterthesong)
set_tests_properties(QkProgram.AfterTheFirstSongPictogramsOff PROPERTIES TIMEOUT 1200)
# Dancing the floor's song joined under way, against the local server's
# dance-floor service: the song from the playlist's position, ended by its
# score, the score reported once for the last move and not again; the mix
# carries the song's own audio from that position; the same frames, mix
# and requests on two runs and a reference picture.
add_test(NAME QkProgram.DanceFloorSongJoinedUnderWay
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDanceFloorSong.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 ${QK_DEFAULT_DATA} ${QK_FIRST_SONG_REPLAYS} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_dance_floor_song)
set_tests_properties(QkProgram.DanceFloorSongJoinedUnderWay PROPERTIES TIMEOUT 900)
# Dancing a whole floor song, joined before it starts, against the local
# server's dance-floor service: the presentation, then the in-game HUD with
# the race line's rank and the notifications, the score reported while the
# song plays; the same frames and digests on two runs and reference pictures.
add_test(NAME QkProgram.DanceFloorSongDancedWithItsHud
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDanceFloorIngame.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_dance_floor_ingame)
set_tests_properties(QkProgram.DanceFloorSongDancedWithItsHud PROPERTIES TIMEOUT 1200)
# Between two of the floor's songs, against the local server's dance-floor
# service: the waiting for results, the world recap with the dancers'
# pictos, the vote for the next song (the second cover pressed, its vote
# sent, the results counted up, the winner marked), the next song's
# presentation and its start; the same frames and digests on two runs and
# reference pictures.
add_test(NAME QkProgram.DanceFloorVoteBetweenSongs
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDanceFloorVote.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_dance_floor_vote)
set_tests_properties(QkProgram.DanceFloorVoteBetweenSongs PROPERTIES TIMEOUT 1200)
# The world recap after a floor song with three scripted peers: the stars
# rise and fly into the world's gauge, the full gauge shows the unlocked
# song's cover, and right steps the selection through the ranking; the same
# frames and digests on two runs and reference pictures.
add_test(NAME QkProgram.DanceFloorWorldRecapStars
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDanceFloorRecapStars.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_dance_floor_recap_stars)
set_tests_properties(QkProgram.DanceFloorWorldRecapStars PROPERTIES TIMEOUT 1200)
# A floor run whose next song is a community theme: between the songs the
# recording chooses the second side on the theme's page, which checks that
# side's box; two runs alike and reference pictures.
add_test(NAME QkProgram.DanceFloorThemeSideChosenBetweenSongs
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDanceFloorTheme.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_dance_floor_theme)
set_tests_properties(QkProgram.DanceFloorThemeSideChosenBetweenSongs PROPERTIES TIMEOUT 1200)
# A floor run whose songs have two coaches as their theme: between them the
# coach result, then the coming song's coach choice, on which the recording
# chooses the second coach; two runs alike and reference pictures.
add_test(NAME QkProgram.DanceFloorCoachesBetweenSongs
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDanceFloorCoach.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_dance_floor_coach)
set_tests_properties(QkProgram.DanceFloorCoachesBetweenSongs PROPERTIES TIMEOUT 1200)
# The floor's live group, against the local server's dance-floor service:
# opened during the song and resumed by its first button, opened between
# songs and left by its second, the informations layer's party recap on the
# main layer after; the same frames and digests on two runs and reference
# pictures.
add_test(NAME QkProgram.DanceFloorLiveGroup
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDanceFloorLiveGroup.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_dance_floor_livegroup)
set_tests_properties(QkProgram.DanceFloorLiveGroup PROPERTIES TIMEOUT 1200)
# The club's happy hour, against the local server's dance-floor service: a
# scenario whose happy hour starts at a time of day the console's clock
# reaches on the floor's home; the club's ambiance turns to the happy
# hour's, the world map to its colours and waves, and the ticker carries
# the scenario's world figures; the same frames and digests on two runs and
# reference pictures before and during the happy hour.
add_test(NAME QkProgram.DanceFloorClubHappyHour
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDanceFloorHappyHour.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_dance_floor_happy_hour)
set_tests_properties(QkProgram.DanceFloorClubHappyHour PROPERTIES TIMEOUT 900)
# The floor's community gauge, against the local server's dance-floor
# service: the first visit to the main layer shows none; back on the floor
# after the community unlocked a song, the informations layer fills the
# gauge and shows the unlocked song's cover; the same frames and digests on
# two runs and reference pictures.
add_test(NAME QkProgram.DanceFloorCommunityGaugeUnlocksASong
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkDanceFloorGauge.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${PROJECT_SOURCE_DIR}/tools/onlineserver/qk_online_server.py
                 ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden ${CMAKE_CURRENT_BINARY_DIR}/qk_dance_floor_gauge)
set_tests_properties(QkProgram.DanceFloorCommunityGaugeUnlocksASong PROPERTIES TIMEOUT 1200)
# The song selection invites a player with five results pages and no
# dancer card to make one, over the carousel; B closes the invitation.
add_test(NAME QkProgram.SongSelectionInvitesToMakeADancerCard
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/QkCardPopup.sh $<TARGET_FILE:qk> $<TARGET_FILE:bundlepack>
                 $<TARGET_FILE:qk_remote_script> ${QK_DEFAULT_DATA} ${CMAKE_CURRENT_LIST_DIR}/golden
                 ${CMAKE_CURRENT_BINARY_DIR}/qk_card_popup)
set_tests_properties(QkProgram.SongSelectionInvitesToMakeADancerCard PROPERTIES TIMEOUT 300)
