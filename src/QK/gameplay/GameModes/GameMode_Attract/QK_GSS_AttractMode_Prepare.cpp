/*
 * Builds the conductor's score for one whole song when the state is inited. init finds the music
 * track through the screen's root scene, and buildScore adds one gameplay block and fills it with
 * the song's media bricks.
 */
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GSS_AttractMode_Prepare.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/sound/musictrack/MusicTrackData.h"

namespace QAN
{

u32 QK_GSS_AttractMode_Prepare::buildScore(ObjectRef scene, const MusicTrackData& track)
{
    Conductor* conductor = Conductor::getptr();
    if (!conductor)
        return 0;
    BlockDescriptor block;
    block.m_autoRemove = true;
    const u32 blockId = conductor->addBlock(MusicScoreType_Gameplay, block);
    // The whole song: the game manager's start beat is for a player's
    // chosen start and takes no part in a demonstration.
    BrickDescriptor song;
    song.m_absoluteStartBeat = 0;
    // The song is placed at beat 0 of the score, while its local start is the track's own start
    // beat, which may differ from 0.
    song.m_localStartBeat = track.m_structure.m_startBeat;
    song.m_duration = track.m_structure.getDuration();
    song.m_prefetchDuration = 8;
    QK_GameplayMusicScore::addMediaBricks(MusicScoreType_Gameplay, blockId, scene, song);
    return blockId;
}

EGSState_ReturnValue QK_GSS_AttractMode_Prepare::init()
{
    Scene* root = QK_GameplayMusicScore::getRootScene(m_gameScreen, 0);
    const MusicTrackData* track = QK_GameplayMusicScore::getMusicTrack(root);
    // Leaves before root is used. After this Failure the chain keeps the state current but
    // Stopped, and still processes it.
    if (!track)
        return EGSState_ReturnFailure;
    buildScore(root->getUID(), *track);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
