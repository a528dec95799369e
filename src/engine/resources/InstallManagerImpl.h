#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "engine/resources/InstallManagerImplBase.h"

namespace QAN
{

// The console's install service: everything is on the disc, so every file
// is available and complete, and each observer hears `complete` once, at
// the first update after it registered. Main thread only, except the
// queries, which touch no state.
class InstallManagerImpl : public InstallManagerImplBase
{
public:
    struct ObserverData
    {
        InstallProgressObserverBase* ob = nullptr;
        // As wide as the caller's: an address or a 64-bit id on the host.
        unsigned long param = 0;
        bool needsUpdate = true;
    };

    void initialise() override {}
    bool fileAvailable(const Path&) const override { return true; }
    float installProgress(const Path&) const override { return 1.0f; }
    void raiseInstallPriority(const Path&) override {}
    void registerProgressObserver(const Path& path, InstallProgressObserverBase* observer,
                                  unsigned long param) override;
    // Removes the first entry, in path-id order, of that observer and value.
    void unregisterProgressObserver(InstallProgressObserverBase* observer, unsigned long param) override;
    void update() override;

    u32 getObserverCount() const;
    bool isRegistered(const InstallProgressObserverBase* observer, unsigned long param) const;

private:
    // By the observed path's id; entries of one id in registration order.
    map<u32, vector<ObserverData>> m_observers;
    bool m_needsUpdate = false;
};

} // namespace QAN
