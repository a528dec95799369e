#pragma once

#include "core/Types.h"

namespace QAN
{

// The save-game adapter's lifecycle as the frame loop sees it.
class Adapter_Savegame
{
public:
    Adapter_Savegame() = default;
    virtual ~Adapter_Savegame() = default;

    virtual void init() { m_initialised = 1; }
    virtual void update() {}
    bool isInitialised() const { return m_initialised != 0; }

    int m_saveCanBeDuplicated = 1;

private:
    int m_initialised = 0;
};

} // namespace QAN
