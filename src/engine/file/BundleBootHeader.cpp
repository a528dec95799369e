/*
 * Passes the header's eleven words through the archive one by one, so the order of these calls is
 * the file layout and must stay as it is.
 */
#include "engine/file/BundleBootHeader.h"

#include "core/archive/ArchiveMemory.h"

namespace QAN
{

void BundleBootHeader::serialize(ArchiveMemory& archive)
{
    archive.serialize(uMagicNumber);
    archive.serialize(uVersion);
    archive.serialize(uPlatformSupported);
    archive.serialize(uFilesStart);
    archive.serialize(uFilesCount);
    archive.serialize(bCompressed);
    archive.serialize(bBinaryScene);
    archive.serialize(bBinaryLogic);
    archive.serialize(uDataSignature);
    archive.serialize(uEngineSignature);
    archive.serialize(uEngineVersion);
}

} // namespace QAN
