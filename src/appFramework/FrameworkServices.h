#pragma once

#include "core/Types.h"

namespace QAN
{

class Singletons;

// The services the framework itself makes and releases: the game's cheat
// manager and game interface, the system adapter
// (a caller may hand in its own, which it keeps owning) and the microphone
// adapter, which the locator's teardown leaves alone. Everything else in the
// locator is made by the locator or the adapter registry and released by the
// locator. The teardown here runs just before the locator's own, and a slot
// this class did not fill is never touched.
class FrameworkServices
{
public:
    // Hands the game's cheat manager to the locator when it has none.
    static void createEngineServices(Singletons& singletons);
    // Registers the framework's own creators for the system and microphone
    // adapters. Needs the registry.
    static void registerAdapterCreators();
    // Releases what this class made and is still in its slot.
    static void releaseOwned(Singletons& singletons);
    // How many objects this class made that are still held.
    static u32 getOwnedCount();
};

} // namespace QAN
