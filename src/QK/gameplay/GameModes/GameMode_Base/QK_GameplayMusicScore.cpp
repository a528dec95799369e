/*
 * Puts a song on the conductor's score as a set of bricks that share one block and one scene. A
 * caller makes a block, describes the stretch to play with span, and hands both to addMediaBricks
 * or addSongBricks; the second calls the first and then adds the timeline bricks. Nothing is kept
 * between calls: the conductor is fetched anew each time, and its absence gives zero or null.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "engine/musicband/Conductor.h"
#include "engine/musicband/LegacyBrick.h"
#include "engine/musicband/MusicTrackBrick.h"
#include "engine/musicband/VexoBrick.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/tapes/TapeBrick.h"

namespace QAN
{

u32 QK_GameplayMusicScore::addAutoRemovedBlock(Conductor*& conductor)
{
    // The caller's pointer is overwritten in every case, so whatever it held before is lost. Test
    // the pointer afterwards to learn whether there is a block.
    conductor = Conductor::getptr();
    if (!conductor)
        return 0;
    BlockDescriptor block;
    block.m_autoRemove = true;
    return conductor->addBlock(MusicScoreType_Gameplay, block);
}

// The absolute start is a place on the whole score and the local start a place inside the song;
// all three values are in beats.
BrickDescriptor QK_GameplayMusicScore::span(s32 absoluteStart, s32 localStart, s32 duration)
{
    BrickDescriptor descriptor;
    descriptor.m_absoluteStartBeat = absoluteStart;
    descriptor.m_localStartBeat = localStart;
    descriptor.m_duration = duration;
    return descriptor;
}

Scene* QK_GameplayMusicScore::getRootScene(const QK_GameScreen* screen, u32 batchIndex)
{
    // Each link, from screen to batch to world, may be missing, and a missing one gives null.
    const QK_ScenesBatch* batch = screen ? screen->getSceneBatchAt(batchIndex) : nullptr;
    World* world = batch ? batch->m_world : nullptr;
    return world ? world->getRootScene() : nullptr;
}

const MusicTrackData* QK_GameplayMusicScore::getMusicTrack(const Scene* scene)
{
    const Conductor* conductor = Conductor::getptr();
    return conductor && scene ? conductor->getSceneData<MusicTrackData>(scene->getUID()) : nullptr;
}

u32 QK_GameplayMusicScore::addMediaBricks(MusicScoreType score, u32 blockId, ObjectRef scene,
                                          const BrickDescriptor& descriptor)
{
    Conductor* conductor = Conductor::getptr();
    if (!conductor)
        return 0;
    // Only bricks the conductor really hands back are set up and counted, so a result below four
    // tells the caller that some were refused.
    u32 added = 0;
    if (MusicTrackBrick* music = conductor->addBrick<MusicTrackBrick>(score, blockId, descriptor))
        music->setSceneUID(scene), ++added;
    if (VexoBrick* video = conductor->addBrick<VexoBrick>(score, blockId, descriptor))
        video->setSceneUID(scene), ++added;
    if (LegacyBrick* consumer = conductor->addBrick<LegacyBrick>(score, blockId, descriptor))
        consumer->selectProvider(scene, TrackType_VideoConsumer), ++added;
    if (TapeBrick* tapes = conductor->addBrick<TapeBrick>(score, blockId, descriptor))
        tapes->init(scene, 1), ++added;
    return added;
}

u32 QK_GameplayMusicScore::addSongBricks(MusicScoreType score, u32 blockId, ObjectRef scene,
                                         const BrickDescriptor& descriptor, s32 pictoOffset, s32 lyricOffset)
{
    Conductor* conductor = Conductor::getptr();
    if (!conductor)
        return 0;
    u32 added = addMediaBricks(score, blockId, scene, descriptor);
    // Adds one timeline brick of the given type and counts it in `added`, which it captures by
    // reference.
    auto timeline = [&](const BrickDescriptor& d, TimelineItemType type) {
        if (QK_TimelineBrick* brick = conductor->addBrick<QK_TimelineBrick>(score, blockId, d))
            brick->init(scene, type), ++added;
    };
    timeline(descriptor, TimelineItemType_Move);
    BrickDescriptor pictos = descriptor;
    // Only the absolute start moves; the local start and the length stay. With a start of 16 and
    // an offset of 2 the pictograms begin at beat 14, two beats ahead of their moves.
    pictos.m_absoluteStartBeat = descriptor.m_absoluteStartBeat - pictoOffset;
    timeline(pictos, TimelineItemType_Picto);
    timeline(pictos, TimelineItemType_EventGoldmove);
    BrickDescriptor lyrics = descriptor;
    lyrics.m_absoluteStartBeat = descriptor.m_absoluteStartBeat - lyricOffset;
    timeline(lyrics, TimelineItemType_Lyric);
    timeline(lyrics, TimelineItemType_EventKaraoke);
    return added;
}

} // namespace QAN
