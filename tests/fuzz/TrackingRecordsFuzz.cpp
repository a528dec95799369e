// Fuzz entry point of the tracking tags' save records: the same bytes are
// read as the record of each tag the game saves. Whatever the bytes, reading
// must stay inside them, and a record refused must leave the tag's saved
// values untouched.
//
// The seed corpus holds each tag's record as written by the tag itself
// (defaults and a few values), and cut or altered copies of it.

#include "online/tracking/QK_TrackingTag_LEVEL_STOP.h"
#include "online/tracking/QK_TrackingTag_PLAYER_RECAP.h"
#include "online/tracking/QK_TrackingTag_SHOP_ACTION.h"
#include "core/archive/ArchiveMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

using namespace QAN;

// The saved values' record, written by the tag itself.
std::vector<uint8_t> savedValues(QK_TrackingTag& tag)
{
    ArchiveMemory archive;
    tag.onSaving(&archive);
    return std::vector<uint8_t>(archive.getData(), archive.getData() + archive.getSize());
}

void readAs(QK_TrackingTag& tag, const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> before = savedValues(tag);
    ArchiveMemory archive(data, u32(size));
    if (!tag.onLoading(&archive) && savedValues(tag) != before)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return 0;
    QK_TrackingTag_LEVEL_STOP levelStop;
    QK_TrackingTag_PLAYER_RECAP recap;
    QK_TrackingTag_SHOP_ACTION shopAction;
    readAs(levelStop, data, size);
    readAs(recap, data, size);
    readAs(shopAction, data, size);
    return 0;
}
