#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"

namespace QAN
{

class SoftwareBus;
class SoundConfig_Template;
class SoundManager;

// The sources of sound made at run time (the video's sound), one per
// definition of the sound configuration, each on its bus. Without a
// configuration it holds none.
class PCMSourceManager
{
public:
    struct Source
    {
        StringID m_name;
        u32 m_nbChannels = 0;
        SoftwareBus* m_bus = nullptr; // null when the configuration names no such bus
        bool m_paused = false;
    };

    void init(const SoundConfig_Template* config, const SoundManager& sound);
    void update(f32 dt);
    void pauseAll();
    void resumeAll();
    bool isPaused() const { return m_paused; }
    // Null when there is no source of that name.
    const Source* getSource(StringID name) const;
    const vector<Source>& getSources() const { return m_sources; }

private:
    vector<Source> m_sources;
    bool m_paused = false;
};

} // namespace QAN
