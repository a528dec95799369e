/*
 * Turns rows of plain data into a tape whose clip players log their calls: the constructor fills
 * the tape with clips, then asks it for the player, and the destructor hands that player back to
 * the tape.
 */
#include "TapePlayTestSupport.h"

#include <cstdio>

namespace TapePlayTest
{

std::string formatTime(f64 t)
{
    char text[32];
    // %g drops trailing zeros, so 5.0 is logged as 5 while 23.5 stays 23.5.
    std::snprintf(text, sizeof(text), "%g", t);
    return text;
}

QAN::ClipPlayer* LogClip::createPlayer() const
{
    if (m_pivot)
        return new (QAN::MemoryId::mId_Sequence) LoggingPlayer<QAN::PivotClipPlayer>(this, m_journal, m_name);
    return new (QAN::MemoryId::mId_Sequence) LoggingPlayer<LogClipPlayer>(this, m_journal, m_name);
}

PlayedTape::PlayedTape(Journal& journal, const std::vector<ClipRow>& clips, QAN::TapeClock clock)
{
    tape.m_clock = clock;
    for (const ClipRow& row : clips)
    {
        auto* clip = new (QAN::MemoryId::mId_Serialization) LogClip();
        clip->m_journal = &journal;
        clip->m_name = row.name;
        clip->m_pivot = row.pivot;
        clip->m_startTime = row.start;
        clip->m_duration = row.duration;
        clip->m_isActive = row.active ? 1 : 0;
        tape.m_clips.push_back(clip);
    }
    player = tape.createPlayer(resolver);
}

PlayedTape::~PlayedTape()
{
    tape.releasePlayer(player);
}

} // namespace TapePlayTest
