#include "engine/vexo/VexoPlayerParam.h"

#include "core/memory/Memory.h"

namespace QAN
{

VexoPlayerParam::VexoPlayerParam() : m_channelID("MainChannel") {}

VexoPlayerParam::~VexoPlayerParam() = default;

void VexoPlayerParam::Serialize(CSerializerObject* /*serializer*/, u32 /*flags*/) {}

IRTTIObject* VexoPlayerParam::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) VexoPlayerParam();
}

} // namespace QAN
