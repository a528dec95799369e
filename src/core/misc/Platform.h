#pragma once

#include "core/Types.h"

namespace QAN
{

class String8;

// A row of the platform table. The engine runs on WII; the other rows name the
// platforms whose data and file names the tools still know.
class Platform
{
public:
    enum Id : u32
    {
        PC = 0,
        X360 = 1,
        PS3 = 2,
        ORBIS = 3,
        CTR = 4,
        WII = 5,
        EMUWII = 6,
        VITA = 7,
        WIIU = 8,
        IPAD = 9,
        DURANGO = 10,
        COUNT = 11,
        // Id of the row that ends the table.
        InvalidPlatformValue = 0xFFFFFFFFu,
    };

    // Row of `id`, or InvalidIndex.
    explicit Platform(Id id);

    static Platform find(Id id);
    // The platform the engine runs on.
    static Platform current();

    // A platform built from an id outside the table answers the end marker's
    // row: InvalidPlatformValue and an empty name.
    Id getId() const;
    const String8& getString() const;
    bool operator==(Id id) const { return getId() == id; }

    u32 getIndex() const { return m_index; }

    static constexpr u32 InvalidIndex = 0xFFFFFFFFu;

private:
    u32 m_index;
};

static_assert(sizeof(Platform) == 4, "a Platform is its row index");

// Row of the table whose id is `id`, searching up to the end marker;
// Platform::InvalidIndex when there is none.
u32 findPlatform(Platform::Id id);

} // namespace QAN
