#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

namespace QAN
{

// qk's way into the workout mode for testers, before a menu leads to it:
// when loop pass `frame` ends the workout module starts, then this stands
// in for its pages' buttons. On the programme screen it chooses
// `programme` (a song count, or "Free") and validates "next"; on the
// playlist it validates "next"; on the last recap (or a free workout's) it
// validates "next" as soon as the recap says that "next" may be used, the
// recap page going on by itself after the others. Once the workout is back on
// the programme screen it stops. Each step is said on standard output.
// Named songs, when given, replace the drawn playlist's songs in order, as
// the playlist's carousel would.
class HostWorkout
{
public:
    HostWorkout(std::string programme, u32 frame, std::vector<std::string> songs)
        : m_programme(std::move(programme)), m_frame(frame), m_songs(std::move(songs))
    {
    }

    // Called when every loop pass ends.
    void afterPass(u64 frame);

private:
    enum Step
    {
        Step_Waiting,
        Step_Program,
        Step_Playlist,
        Step_Songs,
        Step_Done,
    };
    void say(const char* what, u64 frame) const;
    void makePlaylist() const;

    std::string m_programme;
    u32 m_frame;
    std::vector<std::string> m_songs;
    Step m_step = Step_Waiting;
    bool m_recapValidated = false;
};

} // namespace QAN
