#pragma once

#include "core/container/map.h"
#include "core/file/Path.h"
#include "core/object/ObjectPath.h"
#include "core/strings/String8.h"
#include "engine/tapes/Clip.h"

namespace QAN
{

// How a referenced tape's time is mapped during the clip's span.
enum class LoopingType : s32
{
    LoopingType_Off = 0,
    LoopingType_Loop = 1,
    LoopingType_PingPong = 2,
    LoopingType_Reverse = 3,
    LoopingType_Infinite = 4,
};

enum class TapeLauncherAction : s32
{
    TapeLauncherAction_Play = 0,
    TapeLauncherAction_Stop = 1,
};

// Nests another tape file during the clip's span, with the object paths of
// its clips translated through a dictionary. The dictionary is cooked data
// only: the blob form leaves it as it was.
class TapeReferenceClip : public Clip
{
    QAN_DECLARE_CLIP(TapeReferenceClip, Clip, 156)

public:
    TapeReferenceClip() = default;
    ~TapeReferenceClip() override;

    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;
    // An infinite loop lasts up to the largest tick the tape time can hold.
    s32 getDuration() const override;

    Path m_tapePath;
    map<ObjectPath, ObjectPath> m_resolverDictionary;
    LoopingType m_loop = LoopingType::LoopingType_Off;
};

// Plays or stops, by label, a tape of each target actor's tape rack.
class TapeLauncherClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(TapeLauncherClip, ClipWithActor, 68)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    TapeLauncherAction m_action = TapeLauncherAction::TapeLauncherAction_Play;
    String8 m_tapeLabel;
};

} // namespace QAN
