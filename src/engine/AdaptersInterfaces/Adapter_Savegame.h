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
    // What the console's save boxes ask for: rebuild damaged save files, or
    // play on without saving until the program ends.
    virtual void recreate_files() {}
    virtual void DoNotUseSaveSystem(int) {}
    // The state the save system keeps across the shop's start-up.
    virtual void onAfterOnlineStoreInit() {}
    bool isInitialised() const { return m_initialised != 0; }

    int m_saveCanBeDuplicated = 1;

private:
    int m_initialised = 0;
};

} // namespace QAN
