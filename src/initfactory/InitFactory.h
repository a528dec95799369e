#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/strings/String8.h"

namespace QAN
{

// Platform bits: the running platform, and the masks of the platforms on
// which a module name applies. Bit 0x8 is unused.
enum eRegisterUsage : u32
{
    eRegisterNone = 0x0,
    eRegisterWin32 = 0x1,
    eRegisterX360 = 0x2,
    eRegisterPS3 = 0x4,
    eRegisterCTR = 0x10,
    eRegisterWII = 0x20,
    eRegisterCafe = 0x40,
    eRegisterVITA = 0x80,
    eRegisterDurango = 0x100,
    eRegisterWin64 = 0x200,
    eRegisterOrbis = 0x400,
    eRegisterAll = 0x7F7,
};

// The adapter registry: decides at start-up which concrete class fills each
// adapter slot of the service locator. Each platform module registers a
// creator under its name; start-up asks for names with a platform mask, and a
// generic name resolves to the platform's own module through the platform
// suffix. Creators store what they make in the locator, which owns it; the
// registry owns nothing but its maps.
class InitFactory
{
public:
    // Allocates the object and stores it in the locator slot it belongs to.
    using CreatorFunction = void (*)();

    // Where start-up's registrations fall around the framework's own steps:
    // the online and device services come first, then (after the system-
    // message module) graphics and system, then save, sound, microphone and
    // camera.
    enum StartupPhase : u32
    {
        StartupPhase_Services = 0,
        StartupPhase_SystemAndGraphics = 1,
        StartupPhase_Devices = 2,
    };
    struct StartupModule
    {
        const char* name;
        u32 mask;
        StartupPhase phase;
    };

    // Creates the registry (nothing when it exists) with the console's
    // creators registered.
    static void create();
    static InitFactory* getInstance() { return s_instance; }
    // Deletes the registry; the objects its creators made stay in the locator.
    static void destroy();

    // Stores the creator under the lower-cased name; a later registration of
    // a name replaces the earlier creator. A null creator is refused.
    void registerFunction(const String8& name, CreatorFunction creator);
    // The same on the current registry (nothing without one).
    static void registerFunctionExternal(const String8& name, CreatorFunction creator);

    // Runs the module when the mask is 0 or includes the running platform;
    // otherwise nothing.
    void Register(const String8& name, u32 mask);
    // Calls the creator of the name, else that of the name with the
    // platform suffix; a name with neither is ignored.
    void internalRegister(const String8& name);
    // The creator registered under the name (any case), or null.
    CreatorFunction getInitFunction(const String8& name, int = 0) const;
    // out = name + the running platform's suffix, lower-cased; for an
    // unknown platform bit out is left as it was.
    void convertModuleToPlatform(const String8& name, String8& out) const;

    // Start-up's registrations, in order, each with its mask.
    static u32 getStartupModuleCount();
    static const StartupModule* getStartupModule(u32 index);
    // Registers, in table order, every start-up module of the phase.
    void registerStartupModules(StartupPhase phase);

    // Platform names and their bits (kept for tools; start-up does not read it).
    map<String8, u32> m_UsageMap;
    // Lower-cased module name to creator.
    map<String8, CreatorFunction> m_FactoryFunction;
    eRegisterUsage m_currentPlatformUsage = eRegisterWII;

    ~InitFactory() = default;
    InitFactory(const InitFactory&) = delete;
    InitFactory& operator=(const InitFactory&) = delete;

private:
    // Only create() makes one.
    InitFactory();

    void initRegisteringFactory();

    static InitFactory* s_instance;
};

} // namespace QAN
