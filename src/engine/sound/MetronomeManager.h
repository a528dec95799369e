#pragma once

#include "core/Types.h"

namespace QAN
{

enum MetronomeType : u32
{
    METRONOME_TYPE_DEFAULT = 0,
    METRONOME_TYPE_COUNT = 3,
};

// Three metronomes (default, menu, gameplay) that count time while not paused.
class MetronomeManager
{
public:
    MetronomeManager() = default;
    virtual ~MetronomeManager() = default;

    void update(f32 dt, MetronomeType type);
    bool isPaused(MetronomeType type) const;
    void pause(MetronomeType type);
    void resume(MetronomeType type);
    // Seconds the metronome has advanced.
    f64 getTime(MetronomeType type) const;

private:
    struct Metronome
    {
        f64 time = 0.0;
        int paused = 0;
    };
    Metronome m_metronomes[METRONOME_TYPE_COUNT];
};

} // namespace QAN
