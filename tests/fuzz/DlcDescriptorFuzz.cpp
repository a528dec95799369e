// Fuzz entry point of the downloaded-content descriptor: a refused file
// leaves the descriptor as it was; a taken one holds at most 511 safe names
// and is written back to bytes that read again to the same descriptor.

#include "QK/gameplay/Managers/QK_DLCDescriptor.h"
#include "core/archive/ArchiveMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

std::vector<uint8_t> written(QAN::QK_DLCDescriptor& descriptor)
{
    QAN::ArchiveMemory archive;
    if (!descriptor.serialize(archive))
        abort();
    return std::vector<uint8_t>(archive.getData(), archive.getData() + archive.getSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > QAN::QK_DLCDescriptor::MaxFileBytes)
        return 0;
    QAN::QK_DLCDescriptor descriptor;
    QAN::ArchiveMemory archive(data, static_cast<u32>(size));
    if (!descriptor.serialize(archive))
    {
        if (descriptor.m_qkVersion != 0 || descriptor.m_songNames.size() != 0)
            abort();
        return 0;
    }
    if (descriptor.m_songNames.size() > QAN::QK_DLCDescriptor::MaxSongs)
        abort();
    for (const QAN::String8& name : descriptor.m_songNames)
        if (!QAN::QK_DLCDescriptor::isSafeSongName(name))
            abort();
    const std::vector<uint8_t> first = written(descriptor);
    QAN::QK_DLCDescriptor again;
    QAN::ArchiveMemory reread(first.data(), static_cast<u32>(first.size()));
    if (!again.serialize(reread) || written(again) != first)
        abort();
    return 0;
}
