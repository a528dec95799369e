#pragma once

namespace QAN
{

// Told about the installation of a data file it registered for.
class InstallProgressObserverBase
{
public:
    virtual ~InstallProgressObserverBase() = default;
    // The installation finished; `param` is the value given at registration.
    virtual void complete(unsigned long param) = 0;
    // Progress from 0 to 1 (the console installs nothing and never calls it).
    virtual void changed(unsigned long param, float progress) = 0;
};

} // namespace QAN
