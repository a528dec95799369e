#pragma once

#include "online/tracking/TrackingTagAttrib_Int32.h"
#include "online/tracking/TrackingTagAttrib_TimeSpan.h"

namespace QAN
{

// The player's recap, sent once per run; its counters accumulate over play
// sessions: the mojo earned and spent, the classic songs played by
// difficulty and the minutes spent on score screens.
class QK_TrackingTag_PLAYER_RECAP
{
public:
    QK_TrackingTag_PLAYER_RECAP();

    static const char* getTagName() { return "PLAYER_RECAP"; }
    // Persistent attributes keep their values.
    void reset();

    TrackingTagAttrib_Int32& MOJOEARN() { return m_MOJOEARN; }
    TrackingTagAttrib_Int32& MOJOSPENT() { return m_MOJOSPENT; }

    TrackingTagAttrib_Int32 m_MOJOEARN;
    TrackingTagAttrib_Int32 m_MOJOSPENT;
    // Classic songs of the hardest difficulty, and of the others.
    TrackingTagAttrib_Int32 m_NUEXT;
    TrackingTagAttrib_Int32 m_NUALT;
    TrackingTagAttrib_TimeSpan_Min m_TSCORE;
};

} // namespace QAN
