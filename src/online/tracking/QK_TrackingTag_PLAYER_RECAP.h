#pragma once

#include "core/Types.h"

namespace QAN
{

// The play summary sent with each player recap: counters of what was played
// since the save began. So far the classic songs, by difficulty.
class QK_TrackingTag_PLAYER_RECAP
{
public:
    static const char* getTagName() { return "PLAYER_RECAP"; }

    // Classic songs of the hardest difficulty, and of the others.
    s32 m_NUEXT = 0;
    s32 m_NUALT = 0;
};

} // namespace QAN
