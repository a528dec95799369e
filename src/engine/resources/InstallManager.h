#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

class Path;

// Install progress of the data. The console installs nothing: every file is
// available at once and fully installed.
class InstallManager : public TemplateSingleton<InstallManager>
{
public:
    InstallManager() = default;
    ~InstallManager() override = default;

    void initialise() { m_initialised = 1; }
    void update() { ++m_updates; }
    bool isInitialised() const { return m_initialised != 0; }
    u32 getUpdateCount() const { return m_updates; }

    bool fileAvailable(const Path&) const { return true; }
    float installProgress(const Path&) const { return 1.0f; }
    void raiseInstallPriority(const Path&) {}

private:
    int m_initialised = 0;
    u32 m_updates = 0;
};

} // namespace QAN
