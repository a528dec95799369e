#pragma once

#include "online/tracking/QK_TrackingTagAttrib_PlayersI32.h"
#include "online/tracking/TrackingTagAttrib_Int32.h"

namespace QAN
{

// Sent when a song ends: so far, each player's moves counted by rating band,
// and whether the song was danced to its recap.
class QK_TrackingTag_LEVEL_STOP
{
public:
    QK_TrackingTag_LEVEL_STOP();

    static const char* getTagName() { return "LEVEL_STOP"; }
    void reset();

    // Rated from 0.75 (perfect), from 0.5 (good), from 0.01 (ok), below (failed).
    QK_TrackingTagAttrib_PlayersI32 m_ADVMOVEP;
    QK_TrackingTagAttrib_PlayersI32 m_ADVMOVEG;
    QK_TrackingTagAttrib_PlayersI32 m_ADVMOVEO;
    QK_TrackingTagAttrib_PlayersI32 m_ADVMOVEF;
    TrackingTagAttrib_Int32 m_ISCOMPLETE;
};

} // namespace QAN
