/*
 * Reads and writes the list of actor paths that sits between the common clip fields and the fields
 * of each derived clip. In the blob it is a count followed by that many strings, and derived
 * classes call these methods first so that their own data comes after.
 */
#include "engine/tapes/ClipWithActor.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/String8.h"
#include "engine/tapes/ClipBlob.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP(ClipWithActor)

ClipWithActor::~ClipWithActor() = default;

void ClipWithActor::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Clip);
    QAN_SERIALIZE_CONTAINER(m_actorObjectPaths);
}

void ClipWithActor::serializeToBlob(Blob* blob) const
{
    Clip::serializeToBlob(blob);
    blob->addInt32(blob->getSize(), s32(m_actorObjectPaths.size()));
    String8 text;
    for (const ObjectPath& path : m_actorObjectPaths)
    {
        path.toString(text);
        blob->addString8(blob->getSize(), text);
    }
}

bool ClipWithActor::fillFromBlob(Blob* blob)
{
    m_actorObjectPaths.clear();
    u32 count = 0;
    // The count is checked before the resize: 3 paths need at least 18 bytes left, at 6 bytes per
    // string.
    if (!Clip::fillFromBlob(blob) || !ClipBlob::takeCount(*blob, ClipBlob::MinStringBytes, count))
        return false;
    m_actorObjectPaths.resize(count);
    String8 text;
    for (u32 i = 0; i < count && !blob->hasFailed(); ++i)
    {
        text = String8();
        blob->extractString8(text, 0);
        m_actorObjectPaths[i].fromString(text);
    }
    return !blob->hasFailed();
}

} // namespace QAN
