#pragma once

#include "core/Types.h"

namespace QAN
{

// The online dance floor's one client of its service. Least form: the
// game manager's start-up and frame calls only; the call queue, the
// requests and the mode come with the online dance floor, so a frame has
// nothing to drive.
class GaveloxWiiManager
{
public:
    static GaveloxWiiManager& GetInstance() { return s_instance; }

    void Init() { m_initialised = 1; }
    void Update(f32 /*dt*/) {}
    bool isInitialised() const { return m_initialised != 0; }

    int m_bPaused = 0;
    int m_bIsInGVX = 0;

private:
    int m_initialised = 0;
    static GaveloxWiiManager s_instance;
};

} // namespace QAN
