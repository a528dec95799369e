/*
 * Builds the gameplay score of the current song and holds its chain until the conductor can play
 * it. init() finds the music track under the screen's root scene and hands it, with the game
 * manager's start beat and offsets, to buildScore(), which fills one conductor block. process()
 * then polls the conductor while it keeps the gameplay batch's resource loading moving, and
 * cancel() takes the half-prepared score down again.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Prepare_Base.h"

#include "QK/gameplay/Conductor/Common/QK_EventLauncherBrick.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Unprepare_Base.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/sound/musictrack/MusicTrackData.h"

namespace QAN
{

u32 QK_GSS_Gameplay_Prepare_Base::buildScore(ObjectRef scene, const MusicTrackData& track, s32 songStartBeat,
                                             s32 pictoOffset, s32 lyricOffset, EventBroadcaster* endListeners)
{
    Conductor* conductor = Conductor::getptr();
    // Without a conductor the answer is 0 and no brick is added.
    if (!conductor)
        return 0;
    BlockDescriptor block;
    block.m_autoRemove = true;
    const u32 blockId = conductor->addBlock(MusicScoreType_Gameplay, block);
    BrickDescriptor song;
    // Starting late moves the local start forward and shortens the song by the same number of
    // beats: a track starting at beat -4 and lasting 200, played from beat 20, starts at local
    // beat 16 and lasts 180.
    song.m_localStartBeat = track.m_structure.m_startBeat + songStartBeat;
    song.m_duration = track.m_structure.getDuration() - songStartBeat;
    QK_GameplayMusicScore::addSongBricks(MusicScoreType_Gameplay, blockId, scene, song, pictoOffset, lyricOffset);
    BrickDescriptor end;
    // The event sits on the block's last beat; for a duration of 180 it starts at beat 179 and
    // lasts one beat, so it ends together with the song.
    end.m_absoluteStartBeat = song.m_duration - 1;
    end.m_duration = 1;
    if (auto* launcher = conductor->addBrick<QK_EventLauncherBrick>(MusicScoreType_Gameplay, blockId, end))
    {
        launcher->m_broadcaster = endListeners;
        if (QK_UIEventBase* event = launcher->addEvent<QK_UIEventBase>(OnStart))
            event->m_Tag = QK_UIEventBase::s_TranstionEndMap;
    }
    return blockId;
}

EGSState_ReturnValue QK_GSS_Gameplay_Prepare_Base::init()
{
    Scene* root = QK_GameplayMusicScore::getRootScene(m_gameScreen, 0);
    const MusicTrackData* track = QK_GameplayMusicScore::getMusicTrack(root);
    // A scene without a music track does not fail the chain; the state goes on with no score
    // built.
    if (!track)
        return EGSState_ReturnSuccess;
    const QK_GameManager* game = QK_GameManager::getptr();
    buildScore(root->getUID(), *track, game ? game->getSongStartBeat() : 0, game ? game->getPictoTrackOffset() : 0,
               game ? game->getLyricTrackOffset() : 0, QK_GameModulesManager::getptr());
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_Gameplay_Prepare_Base::process(f32)
{
    if (QK_ScenesBatch* batch = QK_GS_Gameplay_Base::getGameplayBatch(m_gameScreen))
        batch->updateResourceLoadings();
    const Conductor* conductor = Conductor::getptr();
    // A missing conductor counts as ready, otherwise the state would run forever.
    return !conductor || conductor->isReady(MusicScoreType_Gameplay) ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GSS_Gameplay_Prepare_Base::cancel()
{
    QK_GSS_Gameplay_Unprepare_Base::resetGameplayScore();
    QK_GSState::cancel();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
