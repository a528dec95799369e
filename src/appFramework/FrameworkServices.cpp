#include "appFramework/FrameworkServices.h"

#include "adapters/Adapter_Kinect_fake/KinectAdapter_fake.h"
#include "adapters/Adapter_SmartGlass_fake/SmartGlassAdapter_fake.h"
#include "adapters/Adapter_VideoFeed_fake/VideoFeedAdapter_fake.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/AdaptersInterfaces/MicAdapter.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/animation/AnimManager.h"
#include "engine/display/CameraControllerManager.h"
#include "engine/display/GFXAdapter.h"
#include "engine/display/UVAtlasManager.h"
#include "engine/display/View.h"
#include "engine/display/WII/GFXAdapter_WII.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/particles/QAN_ParticleGenerator.h"
#include "engine/resources/DlcManager.h"
#include "engine/resources/InstallManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"
#include "engine/scene/WorldManager.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/MetronomeManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/ui/ContextIconsManager.h"
#include "engine/ui/FeedbackFXManager.h"
#include "engine/ui/UITextManager.h"
#include "engine/zinput/ZInputManager.h"
#include "gameplay/Managers/CheatManager.h"
#include "gameplay/registries/GameInterface.h"
#include "initfactory/InitFactory.h"

namespace QAN
{

namespace
{
// Which slots this class filled, by the object it put there: a slot that was
// refilled by someone else since is left to them.
struct Owned
{
    const void* object = nullptr;
};

enum OwnedSlot : u32
{
    Slot_WorldManager,
    Slot_MetronomeManager,
    Slot_CheatManager,
    Slot_GameInterface,
    Slot_SoundManager,
    Slot_SoundAdapter,
    Slot_AnimManager,
    Slot_UITextManager,
    Slot_ContextIconsManager,
    Slot_FeedbackFXManager,
    Slot_KinectAdapter,
    Slot_VideoFeedAdapter,
    Slot_SmartGlassAdapter,
    Slot_Adapter_Savegame,
    Slot_ResourceManager,
    Slot_GFXAdapter,
    Slot_DlcManager,
    Slot_InstallManager,
    Slot_SystemAdapter,
    Slot_TRCManagerAdapter,
    Slot_AliasManager,
    Slot_AtlasManager,
    Slot_LocalisationManager,
    Slot_ZInputManager,
    Slot_TemplateDatabase,
    Slot_MicAdapter,
    Slot_Count
};

Owned s_owned[Slot_Count];

template <typename T, typename SlotT>
void fill(SlotT*& slot, OwnedSlot which, MemoryId::QAN_ALLOCATOR_IDS category = MemoryId::mId_Singleton)
{
    if (slot)
        return;
    T* object = new (category) T();
    if (!object)
    {
        QAN_LOG_ERROR("Start-up: no memory for a service (slot %u)", u32(which));
        return;
    }
    slot = object;
    s_owned[which].object = slot;
}

// Deletes the slot's object when this class made it.
template <typename SlotT>
void release(SlotT*& slot, OwnedSlot which)
{
    if (slot && s_owned[which].object == slot)
    {
        deleteCategory(slot);
        slot = nullptr;
    }
    s_owned[which].object = nullptr;
}

// Any of these may have been taken over by the framework or the game before.
void noteTaken(const void* object, OwnedSlot which)
{
    s_owned[which].object = object;
}
} // namespace

void FrameworkServices::createEngineServices(Singletons& s)
{
    fill<DlcManager>(s.m_DlcManager, Slot_DlcManager);
    fill<AnimManager>(s.m_AnimManager, Slot_AnimManager);
    fill<SoundManager>(s.m_SoundManager, Slot_SoundManager);
    fill<TemplateDatabase>(s.m_TemplateDatabase, Slot_TemplateDatabase);
    if (!s.m_CheatManager)
    {
        fill<CheatManager>(s.m_CheatManager, Slot_CheatManager);
    }
    fill<UITextManager>(s.m_UITextManager, Slot_UITextManager);
    fill<ContextIconsManager>(s.m_ContextIconsManager, Slot_ContextIconsManager);
    fill<WorldManager>(s.m_WorldManager, Slot_WorldManager);
    fill<AliasManager>(s.m_AliasManager, Slot_AliasManager);
    fill<UVAtlasManager>(s.m_AtlasManager, Slot_AtlasManager);
    fill<LocalisationManager>(s.m_LocalisationManager, Slot_LocalisationManager);
    fill<ZInputManager>(s.m_ZInputManager, Slot_ZInputManager);
    if (!View::m_mainView)
    {
        if (View* main = View::createView(String8("main"), 1, 1))
        {
            main->createCamera();
            main->setMainView();
            main->setCurrentView();
        }
    }
}

void FrameworkServices::registerAdapterCreators()
{
    struct Creator
    {
        const char* name;
        InitFactory::CreatorFunction create;
    };
    static const Creator s_creators[] = {
        {"GFXAdapter_WII", [] { fill<GFXAdapter_WII>(Singletons::get()->m_GFXAdapter, Slot_GFXAdapter, MemoryId::mId_GfxAdapter); }},
        {"SystemAdapter_WII", [] { fill<SystemAdapter_WII>(Singletons::get()->m_SystemAdapter, Slot_SystemAdapter); }},
        {"Adapter_Savegame_WII", [] { fill<Adapter_Savegame>(Singletons::get()->m_Adapter_Savegame, Slot_Adapter_Savegame); }},
        {"SoundAdapter_WII", [] { fill<SoundAdapter>(Singletons::get()->m_SoundAdapter, Slot_SoundAdapter); }},
        {"MicAdapter_WII", [] { fill<MicAdapter>(Singletons::get()->m_MicAdapter, Slot_MicAdapter); }},
        {"InstallManager", [] { fill<InstallManager>(Singletons::get()->m_InstallManager, Slot_InstallManager); }},
        {"KinectAdapter_fake", [] { fill<KinectAdapter_fake>(Singletons::get()->m_KinectAdapter, Slot_KinectAdapter); }},
        {"VideoFeedAdapter_fake", [] { fill<VideoFeedAdapter_fake>(Singletons::get()->m_VideoFeedAdapter, Slot_VideoFeedAdapter); }},
        {"SmartGlassAdapter_fake", [] { fill<SmartGlassAdapter_fake>(Singletons::get()->m_SmartGlassAdapter, Slot_SmartGlassAdapter); }},
    };
    for (const Creator& creator : s_creators)
        InitFactory::registerFunctionExternal(String8(creator.name), creator.create);
}

void FrameworkServices::releaseOwned(Singletons& s)
{
    // Objects the framework made and handed to the locator through its
    // setters are this class's to release as well.
    if (s.m_MetronomeManager && !s_owned[Slot_MetronomeManager].object)
        noteTaken(s.m_MetronomeManager, Slot_MetronomeManager);
    if (s.m_FeedbackFXManager && !s_owned[Slot_FeedbackFXManager].object)
        noteTaken(s.m_FeedbackFXManager, Slot_FeedbackFXManager);
    if (s.m_GameInterface && !s_owned[Slot_GameInterface].object)
        noteTaken(s.m_GameInterface, Slot_GameInterface);
    if (s.m_ResourceManager && !s_owned[Slot_ResourceManager].object)
        noteTaken(s.m_ResourceManager, Slot_ResourceManager);
    if (s.m_TRCManagerAdapter && !s_owned[Slot_TRCManagerAdapter].object)
        noteTaken(s.m_TRCManagerAdapter, Slot_TRCManagerAdapter);

    // The locator's teardown order.
    release(s.m_WorldManager, Slot_WorldManager);
    release(s.m_MetronomeManager, Slot_MetronomeManager);
    release(s.m_CheatManager, Slot_CheatManager);
    release(s.m_GameInterface, Slot_GameInterface);
    if (s.m_SoundManager && s_owned[Slot_SoundManager].object == s.m_SoundManager)
        s.m_SoundManager->destroy();
    release(s.m_SoundManager, Slot_SoundManager);
    if (s.m_SoundAdapter && s_owned[Slot_SoundAdapter].object == s.m_SoundAdapter)
        s.m_SoundAdapter->destroy();
    release(s.m_SoundAdapter, Slot_SoundAdapter);
    release(s.m_AnimManager, Slot_AnimManager);
    release(s.m_UITextManager, Slot_UITextManager);
    release(s.m_ContextIconsManager, Slot_ContextIconsManager);
    CameraControllerManager::destroy();
    release(s.m_FeedbackFXManager, Slot_FeedbackFXManager);
    release(s.m_KinectAdapter, Slot_KinectAdapter);
    release(s.m_VideoFeedAdapter, Slot_VideoFeedAdapter);
    release(s.m_SmartGlassAdapter, Slot_SmartGlassAdapter);
    View::deleteAll();
    release(s.m_Adapter_Savegame, Slot_Adapter_Savegame);
    QAN_ParticleGenerator::freePool();
    if (s.m_GFXAdapter && s_owned[Slot_GFXAdapter].object == s.m_GFXAdapter)
        s.m_GFXAdapter->destroy();
    release(s.m_ResourceManager, Slot_ResourceManager);
    release(s.m_GFXAdapter, Slot_GFXAdapter);
    release(s.m_DlcManager, Slot_DlcManager);
    release(s.m_InstallManager, Slot_InstallManager);
    release(s.m_SystemAdapter, Slot_SystemAdapter);
    release(s.m_TRCManagerAdapter, Slot_TRCManagerAdapter);
    release(s.m_AliasManager, Slot_AliasManager);
    release(s.m_AtlasManager, Slot_AtlasManager);
    release(s.m_LocalisationManager, Slot_LocalisationManager);
    release(s.m_ZInputManager, Slot_ZInputManager);
    release(s.m_TemplateDatabase, Slot_TemplateDatabase);
    release(s.m_MicAdapter, Slot_MicAdapter);
}

u32 FrameworkServices::getOwnedCount()
{
    u32 count = 0;
    for (const Owned& owned : s_owned)
        count += owned.object ? 1u : 0u;
    return count;
}

} // namespace QAN
