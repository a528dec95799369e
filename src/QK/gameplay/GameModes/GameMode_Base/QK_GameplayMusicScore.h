#pragma once

#include "core/Types.h"
#include "core/object/ObjectRef.h"
#include "engine/musicband/ConductorBrick.h"
#include "engine/musicband/MusicScoreTime.h"

namespace QAN
{

class Conductor;
class MusicTrackData;
class QK_GameScreen;
class Scene;

// The bricks that play one song on a music score, shared by the gameplay
// preparation, the generic screen and the editor: with the given descriptor,
// the music track, video, video consumer, tapes and scored moves; with its
// start moved back by the pictogram offset, the pictograms and gold moves;
// moved back by the lyric offset, the lyrics and karaoke events.
class QK_GameplayMusicScore
{
public:
    // The root scene of the screen's gameplay batch world, or null.
    static Scene* getRootScene(const QK_GameScreen* screen, u32 batchIndex);
    // A new block of the gameplay score, removed once played; 0 with a null
    // `conductor` when there is no conductor.
    static u32 addAutoRemovedBlock(Conductor*& conductor);
    static BrickDescriptor span(s32 absoluteStart, s32 localStart, s32 duration);
    // The music track the conductor holds for the scene, or null.
    static const MusicTrackData* getMusicTrack(const Scene* scene);
    // The song's media alone, in this order: music track, video, video
    // consumer and tapes; answers how many the score took.
    static u32 addMediaBricks(MusicScoreType score, u32 blockId, ObjectRef scene, const BrickDescriptor& descriptor);
    // Nine bricks into the block; answers how many the score took.
    static u32 addSongBricks(MusicScoreType score, u32 blockId, ObjectRef scene, const BrickDescriptor& descriptor,
                             s32 pictoOffset, s32 lyricOffset);
};

} // namespace QAN
