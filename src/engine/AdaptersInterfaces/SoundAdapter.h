#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

// The bridge between the sound manager and the audio engine. The platform
// part brings the audio hardware up; without it (a host without audio, or a
// failed start) init answers false and the sound manager runs silent.
class SoundAdapter : public TemplateSingleton<SoundAdapter>
{
public:
    SoundAdapter() = default;
    ~SoundAdapter() override = default;

    // True when the audio engine runs.
    virtual bool init(int audioVideoCapture);
    virtual void destroy() { m_running = 0; }
    virtual void fastDestroy() { m_running = 0; }
    virtual bool isReady() const { return m_running != 0; }
    virtual void update(f32) {}

protected:
    int m_running = 0;
};

} // namespace QAN
