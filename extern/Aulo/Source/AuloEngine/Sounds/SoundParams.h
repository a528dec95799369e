/*
 * Packs the two creation options into one word of bits, so that they reach createVoice as a single
 * small object.
 */
#pragma once

// The flags a sound is created with.

#include "core/Types.h"

namespace aulo
{

class SoundParams
{
public:
    enum Bit : u32
    {
        music = 1,
        looping = 2,
    };

    SoundParams(bool isMusic, bool isLooping)
    {
        setIsMusic(isMusic);
        setIsLooping(isLooping);
    }
    // Sets or clears the bits of mask and keeps the rest: state 3 with looping switched off
    // becomes 1.
    void setBitFilterValue(u32 mask, bool on) { m_state = on ? (m_state | mask) : (m_state & ~mask); }
    void setIsMusic(bool on) { setBitFilterValue(music, on); }
    void setIsLooping(bool on) { setBitFilterValue(looping, on); }
    bool isMusic() const { return (m_state & music) != 0; }
    bool isLooping() const { return (m_state & looping) != 0; }
    u32 getState() const { return m_state; }

private:
    u32 m_state = 0;
};

} // namespace aulo
