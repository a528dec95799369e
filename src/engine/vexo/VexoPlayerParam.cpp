#include "engine/vexo/VexoPlayerParam.h"

#include "core/memory/Memory.h"
#include "engine/scene/AliasManager.h"

namespace QAN
{

VexoPlayerParam::VexoPlayerParam()
    : m_channelID("MainChannel")
{
    // Without a video of its own a scene shows the placeholder clip.
    if (const AliasManager* aliases = AliasManager::getptr())
        m_videoPath = aliases->getPath(String8("vexoplaceholder"));
}

VexoPlayerParam::~VexoPlayerParam() = default;

void VexoPlayerParam::Serialize(CSerializerObject* /*serializer*/, u32 /*flags*/) {}

IRTTIObject* VexoPlayerParam::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) VexoPlayerParam();
}

} // namespace QAN
