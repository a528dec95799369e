// Fuzz entry point of the offline clustering's save record: whatever the
// bytes, reading stays inside them; a record refused leaves every value as
// it was, and a record taken is written back in its 84 bytes.
//
// The seed corpus holds a record of version 5 as the game writes it (a
// classified save at session 4, a control-group save), a cut copy, and
// foreign versions.

#include "core/archive/ArchiveMemory.h"
#include "online/tracking/QK_OfflineClustering.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

std::vector<uint8_t> saved(QAN::QK_OfflineClustering& clustering)
{
    QAN::ArchiveMemory archive;
    clustering.onSaving(&archive);
    return std::vector<uint8_t>(archive.getData(), archive.getData() + archive.getSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return 0;
    QAN::QK_OfflineClustering clustering;
    const std::vector<uint8_t> before = saved(clustering);
    QAN::ArchiveMemory archive(data, static_cast<u32>(size));
    const int loaded = clustering.onLoading(&archive);
    const std::vector<uint8_t> after = saved(clustering);
    if (!loaded && (after != before || clustering.m_isLoaded))
        abort();
    if (loaded && (after.size() != QAN::QK_OfflineClustering::RECORD_SIZE ||
                   clustering.m_initialSessionNumber != clustering.m_sessionNumber))
        abort();
    // The loaded save's evaluation, whatever its values, stays in bounds.
    clustering.process();
    return 0;
}
