#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

class InstallManagerImplBase;
class InstallProgressObserverBase;
class Path;

// Whether data files are installed, how far, and who is told when one
// completes. Forwards to the platform's implementation; on the console
// every file is installed and an observer hears `complete` at the next
// update. Created at start-up; update runs once a frame on the main thread.
class InstallManager : public TemplateSingleton<InstallManager>
{
public:
    InstallManager();
    ~InstallManager() override;
    InstallManager(const InstallManager&) = delete;
    InstallManager& operator=(const InstallManager&) = delete;

    void initialise();
    bool fileAvailable(const Path& path) const;
    float installProgress(const Path& path) const;
    void raiseInstallPriority(const Path& path);
    void registerProgressObserver(const Path& path, InstallProgressObserverBase* observer, unsigned long param);
    void unregisterProgressObserver(InstallProgressObserverBase* observer, unsigned long param);
    void update();

private:
    InstallManagerImplBase* m_impl = nullptr;
};

} // namespace QAN
