#pragma once

namespace QAN
{

// Implemented by a component that feeds its actor's sound inputs: the sound
// component asks it once a frame before following its sounds.
class IUpdateSoundInputCriteria
{
public:
    virtual ~IUpdateSoundInputCriteria() = default;
    virtual void updateSoundInput() = 0;
};

} // namespace QAN
