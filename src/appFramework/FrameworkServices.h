#pragma once

#include "core/Types.h"

namespace QAN
{

class Singletons;

// The engine services and platform adapters that the service locator and the
// adapter registry do not make themselves yet. Start-up fills the locator's
// empty slots with them (the registry through creators registered under the
// module names), and the orderly teardown releases them, in the locator's
// teardown order, before the locator's own teardown; a slot the locator
// filled itself is never touched.
class FrameworkServices
{
public:
    // Fills the empty manager slots that the locator's start-up leaves empty,
    // and makes the main view when there is none.
    static void createEngineServices(Singletons& singletons);
    // Registers creators for the adapter names whose classes this build has.
    // Needs the registry.
    static void registerAdapterCreators();
    // Releases what this class made and is still in its slot.
    static void releaseOwned(Singletons& singletons);
    // How many objects this class made that are still held.
    static u32 getOwnedCount();
};

} // namespace QAN
