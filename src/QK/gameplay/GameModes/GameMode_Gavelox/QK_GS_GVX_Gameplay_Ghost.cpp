/*
 * Loads the current song's map, plays it through once under the HUD and unloads it again. The
 * screen only builds the state chains; the song itself is run by the state in the middle of
 * ActiveMainLoop. That state queues the song's bricks on the conductor in init, resumes the music
 * in process once the conductor is ready, and succeeds when the music stops or Start is pressed.
 * m_musicIsStarted ties these steps together, and terminate resets the scoring and the conductor.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Gameplay_Ghost.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowCursor.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UnloadScenes.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadMap.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/sound/musictrack/MusicTrackData.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Gameplay_Ghost, mId_Serialization)

void QK_GS_GVX_Gameplay_Ghost::setupStateChains()
{
    QK_GS_Gameplay_Base::setupStateChains();
    // A chain takes a state over only when addStateToChain succeeds; a refused state is deleted
    // here, since nobody else holds it.
    auto add = [this](const char* chain, QK_GSState* state) {
        if (!addStateToChain(chain, state))
            deleteCategory(state);
    };
    QK_ScenesBatch* batch = getGameplayBatch(this);
    add("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadMap(batch);
    load->m_statusOnLoad = EGSStatus_PrepareReady;
    add("Prepare", load);
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The order of these additions is the order of play: the HUD comes on before the song state
    // and goes off after it, and "next" is activated only then, ahead of the screen's own
    // deactivation.
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "hud", 1));
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ShowCursor(0));
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_Gameplay_Ghost());
    add("ActiveMainLoop",
        new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Deactivate, "hud", 1));
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "next", 1));
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    // Leave unloads the same batch that Prepare loads; a null batch is kept out of the list.
    auto* unload = new (MemoryId::mId_GameplayMisc) QK_GSS_UnloadScenes();
    if (batch)
        unload->m_sceneBatches.push_back(batch);
    add("Leave", unload);
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
}

EGSState_ReturnValue QK_GSS_GVX_Gameplay_Ghost::init()
{
    // Must be cleared for each run: if it stayed 1, process would skip the resume, find the
    // conductor not playing and end the song at once.
    m_musicIsStarted = 0;
    Scene* scene = QK_GameplayMusicScore::getRootScene(m_gameScreen, 0);
    const MusicTrackData* music = QK_GameplayMusicScore::getMusicTrack(scene);
    Conductor* conductor = Conductor::getptr();
    const QK_GameManager* game = QK_GameManager::getptr();
    // If the scene, its music track or the conductor is missing, no bricks are queued, but the
    // rest of init still runs.
    if (scene && music && conductor)
    {
        BlockDescriptor block;
        block.m_autoRemove = true;
        const u32 blockId = conductor->addBlock(MusicScoreType_Gameplay, block);
        // The span covers the track from 0 to its full duration; without a game manager the picto
        // and lyric offsets fall back to 0.
        QK_GameplayMusicScore::addSongBricks(MusicScoreType_Gameplay, blockId, scene->getUID(),
                                             QK_GameplayMusicScore::span(0, 0, music->m_structure.getDuration()),
                                             game ? game->getPictoTrackOffset() : 0,
                                             game ? game->getLyricTrackOffset() : 0);
    }
    // The same screen serves the ghost module, where batch 0 is shown by
    // the screen's own activation.
    if (game && game->getCurrentGameplayModule() == EGameModule_GP_Gavelox)
        if (QK_ScenesBatch* batch = m_gameScreen ? m_gameScreen->getSceneBatchAt(0) : nullptr)
            batch->activate(1);
    evaluateMoveValue();
    return QK_GSS_Gameplay_Base::init();
}

EGSState_ReturnValue QK_GSS_GVX_Gameplay_Ghost::process(f32)
{
    if (InputAdapter* input = InputAdapter::getptr())
    {
        // Zeroed first, so the loop reads no uninitialised entry should the call fill fewer than
        // 32.
        PressStatus buttons[32] = {};
        input->getGamePadButtons(3, 0, buttons, 32);
        // A button's answer doubles as the test: 0 moves on to the next button, anything else ends
        // this step before the conductor is looked at.
        for (u32 button = 0; button < 32; ++button)
            if (buttons[button] == JustPressed)
                if (const EGSState_ReturnValue answer = onButtonJustPressed(button))
                    return answer;
    }
    Conductor* conductor = Conductor::getptr();
    if (!conductor)
        return EGSState_ReturnRunning;
    // The resume and the end check sit in separate branches, so the end is first tested on the
    // call after the resume. Before that, music that is merely waiting to be ready is not mistaken
    // for music that has finished.
    if (!m_musicIsStarted && conductor->isReady(MusicScoreType_Gameplay))
    {
        conductor->resume(MusicScoreType_Gameplay);
        m_musicIsStarted = 1;
    }
    else if (m_musicIsStarted && !conductor->isPlaying(MusicScoreType_Gameplay))
        return EGSState_ReturnSuccess;
    return EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GSS_GVX_Gameplay_Ghost::onButtonJustPressed(u32 button)
{
    // Until the music has been resumed Start answers NA, so a press during the wait does not end
    // the song.
    return button == u32(m_joyButton_Start) && m_musicIsStarted ? EGSState_ReturnSuccess : EGSState_ReturnNA;
}

EGSState_ReturnValue QK_GSS_GVX_Gameplay_Ghost::terminate()
{
    if (QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get())
        karaoke->reset();
    if (Conductor* conductor = Conductor::getptr())
        conductor->reset(MusicScoreType_Gameplay);
    return QK_GSS_Gameplay_Base::terminate();
}

} // namespace QAN
