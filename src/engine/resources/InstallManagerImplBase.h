/*
 * Abstract interface through which the engine asks whether a data file is installed and how far
 * along it is, and registers observers of its progress.
 */
#pragma once

namespace QAN
{

class InstallProgressObserverBase;
class Path;

// What an install service of a platform provides.
class InstallManagerImplBase
{
public:
    virtual ~InstallManagerImplBase() = default;
    virtual void initialise() = 0;
    virtual bool fileAvailable(const Path& path) const = 0;
    virtual float installProgress(const Path& path) const = 0;
    virtual void raiseInstallPriority(const Path& path) = 0;
    virtual void registerProgressObserver(const Path& path, InstallProgressObserverBase* observer,
                                          unsigned long param) = 0;
    // The observer and param together identify a registration, so pass the two values it was made
    // with.
    virtual void unregisterProgressObserver(InstallProgressObserverBase* observer, unsigned long param) = 0;
    virtual void update() = 0;
};

} // namespace QAN
