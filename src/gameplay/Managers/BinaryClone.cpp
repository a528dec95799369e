/*
 * Clones through a single serializer that first writes the source to memory and then reads it back
 * into the destination.
 */
#include "gameplay/Managers/BinaryClone.h"

#include "core/archive/ArchiveMemory.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"

namespace QAN
{

bool binaryCloneObject(IRTTIObject* source, IRTTIObject* dest)
{
    if (!source || !dest)
        return false;
    ArchiveMemory archive(8, 0, false);
    CSerializerObjectBinary serializer;
    serializer.Init(&archive, 0);
    source->Serialize(&serializer, CSerializerObject::Flags_ArchiveCopy);
    // Checked before the read, so a failed write leaves the destination untouched.
    if (serializer.hasError())
        return false;
    // Back to the start, where the data just written begins.
    serializer.rewindForReading();
    dest->Serialize(&serializer, CSerializerObject::Flags_Template);
    return !serializer.hasError();
}

} // namespace QAN
