#include "engine/tapes/ClipBlob.h"

#include "core/Blob.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

namespace QAN
{

void ClipBlob::markFailed(Blob& blob)
{
    // A take past the end is refused, consumes nothing and sets the blob's
    // sticky failure.
    blob.extract(blob.getBytesLeft(), 1);
}

bool ClipBlob::takeCount(Blob& blob, u32 minBytes, u32& count)
{
    count = 0;
    const s32 value = blob.extractInt32(0);
    if (blob.hasFailed())
        return false;
    // Counts are checked against what is left before anything is allocated.
    if (value < 0 || u64(u32(value)) * minBytes > blob.getBytesLeft())
    {
        markFailed(blob);
        return false;
    }
    count = u32(value);
    return true;
}

void ClipBlob::nameToBlob(Blob* blob, const StringID& id)
{
    blob->addString8(blob->getSize(), id.getDebugString());
}

StringID ClipBlob::nameFromBlob(Blob* blob)
{
    String8 text;
    blob->extractString8(text, 0);
    return StringID(text);
}

} // namespace QAN
