/*
 * Keeps the layer and modifier indices for the material clips and gives them two helpers that put
 * those indices into a blob at the point the derived clip chooses.
 */
#include "engine/tapes/clips/MaterialGraphicClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(MaterialGraphicClip)

void MaterialGraphicClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ClipWithActor);
    QAN_SERIALIZE_MEMBER(m_layerIdx);
    QAN_SERIALIZE_MEMBER(m_uvModifierIdx);
}

void MaterialGraphicClip::serializeUvIdToBlob(Blob* blob) const
{
    // The cast to s32 and back keeps the value: 0xFFFFFFFF is written as -1 and read as 0xFFFFFFFF
    // again.
    blob->addInt32(blob->getSize(), s32(m_layerIdx));
    blob->addInt32(blob->getSize(), s32(m_uvModifierIdx));
}

bool MaterialGraphicClip::fillUvIdFromBlob(Blob* blob)
{
    m_layerIdx = u32(blob->extractInt32(0));
    m_uvModifierIdx = u32(blob->extractInt32(0));
    return !blob->hasFailed();
}

} // namespace QAN
