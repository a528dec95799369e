/*
 * Maps platform ids to rows of one constant table; a Platform stores only the row index found for
 * its id. The table closes with an end marker, which stops the search and also answers for indexes
 * that match no real row, so the getters can return a reference without a failure case.
 */
#include "core/misc/Platform.h"

#include "core/misc/PlatformDef.h"

namespace QAN
{

namespace
{
constexpr u32 TableRows = 12;
constexpr u32 EndMarkerRow = TableRows - 1;

const PlatformDef* table()
{
    // Built on first use (after the string reserves may exist, never before
    // main) and destroyed at exit.
    static const PlatformDef s_platforms[TableRows] = {
        {Platform::PC, String8("PC")},
        {Platform::X360, String8("X360")},
        {Platform::PS3, String8("PS3")},
        {Platform::ORBIS, String8("ORBIS")},
        {Platform::CTR, String8("CTR")},
        {Platform::WII, String8("WII")},
        {Platform::EMUWII, String8("EMUWII")},
        {Platform::VITA, String8("VITA")},
        {Platform::WIIU, String8("WIIU")},
        {Platform::IPAD, String8("IPAD")},
        {Platform::DURANGO, String8("DURANGO")},
        {Platform::InvalidPlatformValue, String8()},
    };
    return s_platforms;
}

const PlatformDef& row(u32 index)
{
    // InvalidIndex (0xFFFFFFFF) is not below 11 and so lands on row 11, the end marker; WII has
    // index 5 and reads its own row.
    return table()[index < EndMarkerRow ? index : EndMarkerRow];
}
} // namespace

void getPlatformsInfo(const PlatformDef** tableOut, u32* count)
{
    const PlatformDef* rows = table();
    if (tableOut)
        *tableOut = rows;
    if (count)
        *count = EndMarkerRow;
}

u32 findPlatform(Platform::Id id)
{
    const PlatformDef* rows = table();
    for (u32 i = 0; rows[i].id != Platform::InvalidPlatformValue; ++i)
        if (rows[i].id == id)
            return i;
    // Searching for InvalidPlatformValue itself also ends here, because the loop stops before
    // comparing the marker.
    return Platform::InvalidIndex;
}

Platform::Platform(Id id)
    : m_index(findPlatform(id))
{
}

Platform Platform::find(Id id)
{
    return Platform(id);
}

Platform Platform::current()
{
    return Platform(WII);
}

Platform::Id Platform::getId() const
{
    return row(m_index).id;
}

const String8& Platform::getString() const
{
    return row(m_index).str;
}

} // namespace QAN
