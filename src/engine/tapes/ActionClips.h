#pragma once

#include "core/file/Path.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectPath.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/tapes/Clip.h"

namespace QAN
{

// Clips that make something happen during their span rather than animate a
// value.

// What a gameplay event clip tells the observers of its tape. Values outside
// the list are kept as they are: the observers decide what they mean.
enum class GameplayEventType : s32
{
    EnableUserInput = 0,
    DisableUserInput = 1,
    ChangeTextureNow = 2,
    SetLyricsText = 3,
    StartRumble = 4,
    UpdateShopFilter = 5,
    ShowPlayer_2 = 6,
    ShowPlayer_3 = 7,
    ShowPlayer_4 = 8,
    LaunchSound = 9,
    GameplayEventType_COUNT = 10,
};

// An animation played on the actors.
class AnimationClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(AnimationClip, ClipWithActor, 60)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    StringID m_animName;
    s32 m_loop = 1;
    f32 m_playRate = 1.0f;
    s32 m_startFrame = 0;
};

// An effect of the actors' effect controller, by name.
class FXBaseClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(FXBaseClip, ClipWithActor, 48)

public:
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    StringID m_fxName;
};

// Starts the effect with the clip and stops it at the clip's end.
class FXClip : public FXBaseClip
{
    QAN_DECLARE_CLIP(FXClip, FXBaseClip, 52)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    s32 m_killParticlesOnEnd = 0;
};

// An event with a free text parameter, handed to the tape's observers when
// the clip starts and when it ends.
class GameplayEventClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(GameplayEventClip, ClipWithActor, 68)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    GameplayEventType m_eventType = GameplayEventType::EnableUserInput;
    String8 m_customParam;
};

// A sound set played on the actors.
class SoundSetClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(SoundSetClip, ClipWithActor, 132)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    Path m_soundSetPath;
    // The sound system's channel: 0 default, 1 owner's controller, 2 current
    // winner's controller, 3 TV, 4 remote display, 5 to 8 controllers 1 to 4,
    // 9 none.
    s32 m_wantedSoundChannel = 0;
    s32 m_stopsOnEnd = 1;
};

// Spawns an actor under a parent; names no target actors. Cooked, the parent
// path comes last; in a blob, before the position.
class SpawnActorClip : public Clip
{
    QAN_DECLARE_CLIP(SpawnActorClip, Clip, 184)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    Path m_actorFilePath;
    ObjectPath m_parentPath;
    String8 m_friendlyName;
    Vec3d m_spawnPosition{0.0f, 0.0f, 0.0f};
};

// A localised text line shown in the actors' text boxes.
class TextClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(TextClip, ClipWithActor, 48)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    u32 m_localizationKey = 0;
};

} // namespace QAN
