#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/String8.h"

namespace QAN
{

// The parameters of one video: what to play, on which output channel and how.
// Scenes register theirs in the conductor's scene-data library under this
// class's CRC. Never serialised.
class VexoPlayerParam : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(VexoPlayerParam, IRTTIObject)

public:
    static constexpr u32 DEFAULT_LOAD_BUFFER_SIZE = 0x20000;

    VexoPlayerParam();
    VexoPlayerParam(const VexoPlayerParam&) = default;
    VexoPlayerParam& operator=(const VexoPlayerParam&) = default;
    ~VexoPlayerParam() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;

    Path m_videoPath;
    // An address to stream from instead of the file; empty for none.
    String8 m_videoURL;
    String8 m_channelID;
    s32 m_inMemory = 0;
    s32 m_alpha = 0;
    s32 m_sound = 1;
    u32 m_loadBufferSize = DEFAULT_LOAD_BUFFER_SIZE;
};

} // namespace QAN
