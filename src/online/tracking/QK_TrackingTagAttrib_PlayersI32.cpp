/*
 * Hands enumeration attributes to the archive as plain integers, for the types listed, and gives
 * the per-player counters their floor and their adding rule. Both counter methods ignore a slot
 * past the table and mark an entry as given when they write it.
 */
#include "online/tracking/QK_TrackingTagAttrib_PlayersI32.h"

#include "core/archive/ArchiveMemory.h"

namespace QAN
{

template <typename E>
void QK_TrackingTagAttrib_Enum<E>::serialize(ArchiveMemory& archive)
{
    archive.serialize(m_value);
}

// serialize is defined in this source, so an enumeration used elsewhere needs its own line here or
// the link fails.
template class QK_TrackingTagAttrib_Enum<int>;
template class QK_TrackingTagAttrib_Enum<ETrackingShopLaunchMeth>;
template class QK_TrackingTagAttrib_Enum<ETrackingShopActionType>;
template class QK_TrackingTagAttrib_Enum<ETrackingQKTVLaunchMeth>;
template class QK_TrackingTagAttrib_Enum<ETrackingGVXAccess>;
template class QK_TrackingTagAttrib_Enum<ETrackingGVXResult>;
template class QK_TrackingTagAttrib_Enum<ETrackingGVXSessionAccess>;
template class QK_TrackingTagAttrib_Enum<ETrackingGVXSessionResult>;
template class QK_TrackingTagAttrib_Enum<ETrackingGVXSessionAbort>;
template class QK_TrackingTagAttrib_Enum<ETrackingGVXDancerCardType>;
template class QK_TrackingTagAttrib_Enum<QK_OfflineClustering::Cluster>;

void QK_TrackingTagAttrib_PlayersI32::setPlayerValue(u32 player, const int& value)
{
    // The base call checks the range and sets the flag, so -5 is stored as -1 yet counts as given.
    QK_TrackingTagAttrib_PlayersArray<int>::setPlayerValue(player, value < -1 ? -1 : value);
}

void QK_TrackingTagAttrib_PlayersI32::addPlayerValue(u32 player, int amount)
{
    if (player >= PLAYER_COUNT)
        return;
    // With the default -1, an untouched entry plus 5 gives 5, not 4.
    const int current = m_value[player] == m_defaultValue ? 0 : m_value[player];
    const int added = amount == m_defaultValue ? 0 : amount;
    if (current == 0 && added == 0)
        return;
    // Wraps as the console's 32-bit ints did, without a signed overflow.
    m_value[player] = int(u32(current) + u32(added));
    m_playersSetState[player] = 1;
}

} // namespace QAN
