#include "engine/tapes/clips/TapeReferenceClip.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/clipplayers/TapeReferenceClipPlayer.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(TapeReferenceClip)
QAN_IMPLEMENT_CLIP_PLAYING(TapeReferenceClip, ClipType::TapeReference, TapeReferenceClipPlayer)

void TapeReferenceClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Clip);
    QAN_SERIALIZE_MEMBER(m_tapePath);
    QAN_SERIALIZE_MEMBER(m_resolverDictionary);
    QAN_SERIALIZE_MEMBER(m_loop);
}

TapeReferenceClip::~TapeReferenceClip()
{
    // A map read in place keeps its nodes in the block and skips them when it
    // goes; its keys were copied in, and their texts are the heap's.
    if (m_resolverDictionary.isLoadInPlace())
        m_resolverDictionary.clear();
}

s32 TapeReferenceClip::getDuration() const
{
    if (m_loop != LoopingType::LoopingType_Infinite)
        return m_duration;
    // |start| in 64 bits: the most negative start has no s32 opposite.
    const s64 start = m_startTime < 0 ? -s64(m_startTime) : s64(m_startTime);
    return s32(s64(0x7FFFFFFF) - start);
}

void TapeReferenceClip::serializeToBlob(Blob* blob) const
{
    Clip::serializeToBlob(blob);
    blob->addPath(blob->getSize(), m_tapePath);
    blob->addInt32(blob->getSize(), s32(m_loop));
}

bool TapeReferenceClip::fillFromBlob(Blob* blob)
{
    if (!Clip::fillFromBlob(blob))
        return false;
    blob->extractPath(m_tapePath, 0);
    m_loop = LoopingType(blob->extractInt32(0));
    return !blob->hasFailed();
}

} // namespace QAN
