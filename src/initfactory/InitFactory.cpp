/*
 * Creates the platform's modules by name and stores them in the Singletons locator. The
 * constructor records a creator function for each built-in module, and registerStartupModules
 * walks the start-up table for one phase and passes its rows to Register. Register drops rows
 * whose mask excludes the current platform, and internalRegister then looks for a creator under
 * the plain name and after that under the name with the platform suffix. The locator has to exist
 * before any creator runs, since the creators write straight into its slots.
 */
#include "initfactory/InitFactory.h"

#include "adapters/Adapter_Gesture_Kinetra/GestureAdapter_Kinetra.h"
#include "adapters/Adapter_Kinect_fake/KinectAdapter_fake.h"
#include "adapters/Adapter_Online/TrackingAdapter_Wii.h"
#include "adapters/Adapter_Online/UnlockAdapter_Wii.h"
#include "adapters/Adapter_Savegame_WII/Adapter_Savegame_WII.h"
#include "adapters/Adapter_SmartGlass_fake/SmartGlassAdapter_fake.h"
#include "adapters/Adapter_UserGeneratedContent_fake/UserGeneratedContent_fake.h"
#include "adapters/Adapter_VideoFeed_fake/VideoFeedAdapter_fake.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/ProfanityAdapter_Wii/ProfanityAdapter_Wii.h"
#include "adapters/MicAdapter_WII/MicAdapter_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "adapters/SoundAdapter_WII/SoundAdapter_WII.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/file/HttpFile/WII/HTTPFileServiceProvider_Wii.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "engine/resources/InstallManager.h"
#include "engine/sound/AuloInterface.h"
#include "engine/singleton/Singletons.h"

namespace QAN
{

InitFactory* InitFactory::s_instance = nullptr;

namespace
{

// Allocates the module into its locator slot. A slot that is already filled
// keeps its object: replacing it would leak the first one (and, for the
// thread manager, lose the list of running threads).
template <typename T, typename Slot>
void createInto(Slot*& slot, const char* name, MemoryId::QAN_ALLOCATOR_IDS category = MemoryId::mId_Singleton)
{
    if (slot)
    {
        QAN_LOG_VERBOSE("InitFactory: %s already exists; kept", name);
        return;
    }
    T* object = new (category) T();
    // On failure the slot stays null, so a later request for the same module tries again.
    if (!object)
    {
        QAN_LOG_ERROR("InitFactory: out of memory creating %s", name);
        return;
    }
    // The slot is filled after the constructor has returned, so code that runs inside the
    // constructor still finds it empty.
    slot = object;
}

struct Creator
{
    const char* name;
    // A plain function pointer: the lambdas in the table convert to it because they capture
    // nothing, and a lambda with a capture would not compile here.
    InitFactory::CreatorFunction create;
};

// The console's modules, registered in this order. A module whose class is
// not part of this build yet has a creator that makes nothing and says so
// once in the verbose log, so the names and their resolution stay complete.
template <u32 Row>
void unavailable();

// The number given to unavailable is the row's own position, counted from 0: SystemAdapter_WII is
// the fourth row, hence 3, and TRCManagerAdapter_WII the eighth, hence 7. Inserting, removing or
// moving a row above them means changing these numbers, or the log names another module.
const Creator s_creators[] = {
    {"QAN_ThreadManager",
     [] { createInto<QAN_ThreadManager>(Singletons::get()->m_ThreadManager, "QAN_ThreadManager"); }},
    {"GFXAdapter_WII",
     [] { createInto<GFXAdapter_WII>(Singletons::get()->m_GFXAdapter, "GFXAdapter_WII", MemoryId::mId_GfxAdapter); }},
    {"FileManager_QAN_WII",
     [] { createInto<FileManager_QAN_WII>(Singletons::get()->m_FileManager, "FileManager_QAN_WII"); }},
    {"SystemAdapter_WII", &unavailable<3>},
    {"Adapter_Savegame_WII",
     [] { createInto<Adapter_Savegame_WII>(Singletons::get()->m_Adapter_Savegame, "Adapter_Savegame_WII"); }},
    {"SoundAdapter_WII",
     [] {
         // The adapter takes its work memory through the audio engine's
         // allocator, so the engine's binding comes first.
         createInto<AuloInterface>(Singletons::get()->m_AuloInterface, "AuloInterface", MemoryId::mId_AudioEngine);
         createInto<SoundAdapter_WII>(Singletons::get()->m_SoundAdapter, "SoundAdapter_WII", MemoryId::mId_AudioEngine);
     }},
    {"MicAdapter_WII",
     [] { createInto<MicAdapter_WII>(Singletons::get()->m_MicAdapter, "MicAdapter_WII", MemoryId::mId_Microphone); }},
    {"TRCManagerAdapter_WII", &unavailable<7>},
    {"VideoFeedAdapter_fake",
     [] { createInto<VideoFeedAdapter_fake>(Singletons::get()->m_VideoFeedAdapter, "VideoFeedAdapter_fake"); }},
    {"GestureAdapter_Kinetra",
     [] { createInto<GestureAdapter_Kinetra>(Singletons::get()->m_GestureAdapter, "GestureAdapter_Kinetra"); }},
    {"UserGeneratedContent_fake",
     [] { createInto<UserGeneratedContent_fake>(Singletons::get()->m_UserGeneratedContentAdapter, "UserGeneratedContent_fake"); }},
    {"KinectAdapter_fake",
     [] { createInto<KinectAdapter_fake>(Singletons::get()->m_KinectAdapter, "KinectAdapter_fake"); }},
    {"InstallManager",
     [] { createInto<InstallManager>(Singletons::get()->m_InstallManager, "InstallManager"); }},
    {"SmartGlassAdapter_fake",
     [] { createInto<SmartGlassAdapter_fake>(Singletons::get()->m_SmartGlassAdapter, "SmartGlassAdapter_fake"); }},
    {"HTTPFileServiceProvider_Wii",
     [] {
         createInto<HTTPFileServiceProvider_Wii>(Singletons::get()->m_httpFileServiceProvider,
                                                 "HTTPFileServiceProvider_Wii");
     }},
    {"TrackingAdapter_Wii",
     [] { createInto<TrackingAdapter_Wii>(Singletons::get()->m_trackingAdapter, "TrackingAdapter_Wii"); }},
    {"UnlockAdapter_Wii",
     [] { createInto<UnlockAdapter_Wii>(Singletons::get()->m_unlockAdapter, "UnlockAdapter_Wii"); }},
    {"ProfanityAdapter_Wii",
     [] { createInto<ProfanityAdapter_Wii>(Singletons::get()->m_profanityAdapter, "ProfanityAdapter_Wii"); }},
};

template <u32 Row>
void unavailable()
{
    // Each Row instantiates its own function with its own flag, so one module's message does not
    // silence another's. The definition follows the table because it reads the name from it, while
    // the table needs only the declaration above.
    static bool announced = false;
    if (!announced)
    {
        announced = true;
        QAN_LOG_VERBOSE("InitFactory: %s is not yet available", s_creators[Row].name);
    }
}

using P = InitFactory::StartupPhase;
constexpr P Services = InitFactory::StartupPhase_Services;
constexpr P System = InitFactory::StartupPhase_SystemAndGraphics;
constexpr P Devices = InitFactory::StartupPhase_Devices;

// Within a phase, rows are requested from top to bottom. Variants of one module have masks that
// share no bit, so a platform matches at most one of them: the four KinectAdapter rows hold 0x2F5,
// 0x2, 0x100 and 0x400. Keep this when adding a variant, because a filled slot keeps its first
// object and the row higher up would win. QAN_ThreadManager has a creator but no row, so walking
// this table does not create it.
const InitFactory::StartupModule s_startupModules[] = {
    {"TCPAdapter_QAN", 0x7E7, Services},
    {"NetworkServices", 0x747, Services},
    {"FileManager_QAN", 0x7F7, Services},
    {"HTTPFileServiceProvider_Calder", 0x347, Services},
    {"HTTPFileServiceProvider_Wii", 0x20, Services},
    {"TrackingAdapter_Calder", 0x247, Services},
    {"TrackingAdapter_Wii", 0x20, Services},
    {"UnlockAdapter_Calder", 0x247, Services},
    {"UnlockAdapter_Wii", 0x20, Services},
    {"ProfanityAdapter_Calder", 0x247, Services},
    {"ProfanityAdapter_Wii", 0x20, Services},
    {"InstallManager", 0x7F7, Services},
    {"RewardAdapter_win32", 0x1, Services},
    {"RewardAdapter_x360", 0x2, Services},
    {"RewardAdapter_PS3", 0x4, Services},
    {"RewardAdapter_Orbis", 0x400, Services},
    {"KinectAdapter_fake", 0x2F5, Services},
    {"KinectAdapter_x360", 0x2, Services},
    {"KinectAdapter_Durango", 0x100, Services},
    {"KinectAdapter_Orbis", 0x400, Services},
    {"VideoFeedAdapter_fake", 0x2F5, Services},
    {"VideoFeedAdapter_x360", 0x2, Services},
    {"VideoFeedAdapter_Durango", 0x100, Services},
    {"VideoFeedAdapter_Orbis", 0x400, Services},
    {"GestureAdapter_Kinetra", 0x665, Services},
    {"GestureAdapter_fake", 0x90, Services},
    {"GestureAdapter_KinectGesture", 0x102, Services},
    {"UserGeneratedContent_fake", 0x91, Services},
    {"UserGeneratedContent_Cafe", 0x40, Services},
    {"UserGeneratedContent_durango", 0x100, Services},
    {"UserGeneratedContent_Orbis", 0x400, Services},
    {"UserGeneratedContent_PS3", 0x4, Services},
    {"UserGeneratedContent_x360", 0x2, Services},
    {"SmartGlassAdapter_fake", 0x6F5, Services},
    {"SmartGlassAdapter_x360", 0x2, Services},
    {"SmartGlassAdapter_Durango", 0x100, Services},
    {"GFXAdapter_WII", 0x20, System},
    {"SystemAdapter_WII", 0x20, System},
    {"Adapter_Savegame", 0x7F7, Devices},
    {"SoundAdapter_XAudio", 0x303, Devices},
    {"SoundAdapter_PS3", 0x4, Devices},
    {"SoundAdapter_Orbis", 0x400, Devices},
    {"SoundAdapter_CTR", 0x10, Devices},
    {"SoundAdapter_Cafe", 0x40, Devices},
    {"SoundAdapter_VITA", 0x80, Devices},
    {"SoundAdapter_WII", 0x20, Devices},
    {"MicAdapter", 0x291, Devices},
    {"MicAdapter_WII", 0x20, Devices},
    {"MicAdapter_x360", 0x2, Devices},
    {"MicAdapter_Cafe", 0x40, Devices},
    {"MicAdapter_PS3", 0x4, Devices},
    {"MicAdapter_Durango", 0x100, Devices},
    {"MicAdapter_Orbis", 0x400, Devices},
    {"CamAdapter_Win32", 0x1, Devices},
    {"CamAdapter_Cafe", 0x40, Devices},
};

constexpr u32 StartupModuleCount = sizeof(s_startupModules) / sizeof(s_startupModules[0]);

// Creator names are stored and looked up in lower case, so GFXAdapter_WII and gfxadapter_wii mean
// the same module.
String8 lowerCased(const String8& name)
{
    String8 lower(name);
    lower.toLower();
    return lower;
}

} // namespace

InitFactory::InitFactory()
{
    // The object publishes itself, so constructing another one directly would replace the pointer;
    // create guards against that.
    s_instance = this;
    static const struct
    {
        const char* name;
        u32 bit;
    } usages[] = {{"WIN32", eRegisterWin32}, {"X360", eRegisterX360},   {"PS3", eRegisterPS3},
                  {"ORBIS", eRegisterOrbis}, {"CTR", eRegisterCTR},     {"WII", eRegisterWII},
                  {"CAFE", eRegisterCafe},   {"VITA", eRegisterVITA},   {"DURANGO", eRegisterDurango},
                  {"x64", eRegisterWin64}};
    for (const auto& usage : usages)
        m_UsageMap.insert(String8(usage.name), usage.bit);
    // This must be a single platform bit. convertModuleToPlatform compares the whole value, so two
    // bits combined would match no case and give no suffix, and Register would demand both bits in
    // a mask.
    m_currentPlatformUsage = eRegisterWII;
    initRegisteringFactory();
}

void InitFactory::create()
{
    if (s_instance)
        return;
    // The constructor stores the instance.
    if (!new (MemoryId::mId_Singleton) InitFactory())
        QAN_LOG_ERROR("InitFactory: out of memory");
}

void InitFactory::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

void InitFactory::initRegisteringFactory()
{
    for (const Creator& creator : s_creators)
        registerFunction(String8(creator.name), creator.create);
}

void InitFactory::registerFunction(const String8& name, CreatorFunction creator)
{
    // A null creator is refused because getInitFunction returns null for an unknown name, and the
    // two could not be told apart.
    QAN_CHECK_RETURN_VOID(creator, "InitFactory: null creator for \"%s\" refused", name.cStr());
    // Assignment replaces an earlier creator of the same name, so a later registration can
    // substitute a built-in module as long as it comes before that module is requested.
    m_FactoryFunction[lowerCased(name)] = creator;
}

void InitFactory::registerFunctionExternal(const String8& name, CreatorFunction creator)
{
    // Without an instance the registration is dropped silently, so create has to run first.
    if (s_instance)
        s_instance->registerFunction(name, creator);
}

void InitFactory::Register(const String8& name, u32 mask)
{
    // A zero mask admits every platform. Otherwise all usage bits must be in the mask: for a usage
    // of 0x20, mask 0x7F7 leaves 0x20 and passes, while 0x247 leaves 0 and the module is skipped.
    if (mask == 0 || (m_currentPlatformUsage & mask) == m_currentPlatformUsage)
        internalRegister(name);
}

void InitFactory::internalRegister(const String8& name)
{
    // The plain name wins over the suffixed one. GFXAdapter_WII is found at once, whereas
    // Adapter_Savegame has no built-in creator of its own and is found on the second try as
    // adapter_savegame_wii. A name with neither, such as TCPAdapter_QAN among the built-in
    // creators, is passed over without a message.
    if (CreatorFunction creator = getInitFunction(name))
    {
        creator();
        return;
    }
    String8 platformName;
    convertModuleToPlatform(name, platformName);
    if (platformName.isEmpty())
        return;
    if (CreatorFunction creator = getInitFunction(platformName))
        creator();
}

InitFactory::CreatorFunction InitFactory::getInitFunction(const String8& name, int) const
{
    auto found = m_FactoryFunction.find(lowerCased(name));
    return found != m_FactoryFunction.end() ? found->second : nullptr;
}

void InitFactory::convertModuleToPlatform(const String8& name, String8& out) const
{
    const char* suffix = nullptr;
    switch (m_currentPlatformUsage)
    {
    case eRegisterWin32: suffix = "_win32"; break;
    case eRegisterX360: suffix = "_x360"; break;
    case eRegisterPS3: suffix = "_ps3"; break;
    case eRegisterCTR: suffix = "_CTR"; break;
    case eRegisterWII: suffix = "_WII"; break;
    case eRegisterCafe: suffix = "_Cafe"; break;
    case eRegisterVITA: suffix = "_VITA"; break;
    case eRegisterDurango: suffix = "_Durango"; break;
    case eRegisterWin64: suffix = "_x64"; break;
    case eRegisterOrbis: suffix = "_Orbis"; break;
    default: break;
    }
    // For a usage that matches no case, out is left as the caller passed it. internalRegister
    // passes an empty string and takes an empty result to mean that there is no platform name to
    // try.
    if (suffix)
    {
        out = name;
        out += suffix;
    }
    out.toLower();
}

u32 InitFactory::getStartupModuleCount() { return StartupModuleCount; }

const InitFactory::StartupModule* InitFactory::getStartupModule(u32 index)
{
    // An index at or past the count gives null, so a caller can also walk the table until null.
    return index < StartupModuleCount ? &s_startupModules[index] : nullptr;
}

void InitFactory::registerStartupModules(StartupPhase phase)
{
    // Only one phase is handled per call, so the order between phases is up to the caller.
    // Repeating a phase creates nothing new for slots that the built-in creators have already
    // filled.
    for (const StartupModule& module : s_startupModules)
        if (module.phase == phase)
            Register(String8(module.name), module.mask);
}

} // namespace QAN
