#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "core/object/ObjectPath.h"
#include "core/container/map.h"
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

} // namespace QAN
