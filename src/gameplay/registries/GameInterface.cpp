/*
 * Connects the game to the engine by publishing object factories and managing the lifetime of the
 * gameplay managers. The constructor fills the factories and hands out their addresses, init
 * creates the managers that do not exist yet and notes which ones it made, and end destroys just
 * those. The destructor runs end and then withdraws the factories. Between init and end, the frame
 * hooks serve delayed events and update the cameras of active views.
 */
#include "gameplay/registries/GameInterface.h"

#include "engine/actors/ActorComponent.h"
#include "engine/actors/components/Camera/BaseCameraComponent.h"
#include "engine/actors/components/Camera/Camera3dComponent.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/actors/components/Camera/CameraEvents.h"
#include "engine/actors/components/Camera/CameraModifierComponent.h"
#include "engine/actors/components/Sound/MusicComponent.h"
#include "engine/actors/components/Sound/MusicControllerComponent.h"
#include "engine/actors/components/Sound/MusicTrackComponent.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/components/Sound/UIMenuSoundComponent.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "engine/tapes/ClipFactory.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/components/MasterTape.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/Common/FXControllerComponent.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "gameplay/Components/Common/MoveChildrenComponent.h"
#include "gameplay/Components/Common/VirtualLinkComponent.h"
#include "gameplay/Components/Common/CheckpointComponent.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Events/PlayerEvents.h"
#include "gameplay/Managers/FactionManager.h"
#include "gameplay/Managers/GameDataManager.h"
#include "gameplay/Managers/GameModeParameters.h"
#include "gameplay/Managers/PadRumbleManager.h"
#include "gameplay/PlayerIDInfo.h"
#include "gameplay/SceneConfigs/SceneConfigManager.h"
#include "gameplay/SceneConfigs/SceneConfigs.h"
#include "gameplay/Managers/DRCInteractManager.h"
#include "gameplay/Managers/EventDelayHandler.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

// Each factory published here is filled first, so a reader that picks up its address finds the
// classes already registered. The addresses point at members of this object, which is why the
// destructor has to take them back.
GameInterface::GameInterface()
{
    fillEventComponents();
    EventBroadcaster::setEventsFactory(&m_EventFactory);
    fillSequenceComponents();
    Tape::setClipFactory(&m_tapeClipFactory);
    // The two component factories receive classes from both fillEventComponents and
    // fillSequenceComponents, so they are published after the second of these calls.
    ActorComponent::setComponentsFactory(&m_ActorComponentsFactory);
    ActorComponent_Template::setTemplatesFactory(&m_componentsFactory);
    // Only the base class is registered here. A class derived from SceneConfig needs its own
    // registration in this factory before it can be created from its class CRC.
    m_sceneConfigsFactory.RegisterObject<SceneConfig>();
    m_gameModeParametersFactory.RegisterObject<GameModeParameters>();
    m_playerIdInfoFactory.RegisterObject<PlayerIDInfo>();
    SceneConfigs::setFactory(&m_sceneConfigsFactory);
    GameModeParameters::setFactory(&m_gameModeParametersFactory);
    PlayerIDInfo::setFactory(&m_playerIdInfoFactory);
    fillMusicTreeComponents();
    MusicTree_Template::setNodeFactory(&m_MusicTreeNodeFactory);
}

GameInterface::~GameInterface()
{
    // The call is qualified because virtual dispatch in a base destructor no longer reaches a
    // derived override. A subclass that releases more in its own end must have that called before
    // its destruction reaches this point.
    GameInterface::end();
    // A factory is withdrawn only while the published pointer is still this object's own. If
    // interface B published its factories after A, destroying A leaves those of B in place;
    // without the comparison, B's readers would lose their classes.
    if (EventBroadcaster::getPublishedEventsFactory() == &m_EventFactory)
        EventBroadcaster::setEventsFactory(nullptr);
    if (Tape::getClipFactory() == &m_tapeClipFactory)
        Tape::setClipFactory(nullptr);
    if (ActorComponent::getComponentsFactory() == &m_ActorComponentsFactory)
        ActorComponent::setComponentsFactory(nullptr);
    if (ActorComponent_Template::getTemplatesFactory() == &m_componentsFactory)
        ActorComponent_Template::setTemplatesFactory(nullptr);
    if (SceneConfigs::getFactory() == &m_sceneConfigsFactory)
        SceneConfigs::setFactory(nullptr);
    if (GameModeParameters::getFactory() == &m_gameModeParametersFactory)
        GameModeParameters::setFactory(nullptr);
    if (PlayerIDInfo::getFactory() == &m_playerIdInfoFactory)
        PlayerIDInfo::setFactory(nullptr);
    if (MusicTree_Template::getNodeFactory() == &m_MusicTreeNodeFactory)
        MusicTree_Template::setNodeFactory(nullptr);
}

// Registers component classes as well as events. Component classes go into
// m_ActorComponentsFactory and their _Template classes into m_componentsFactory; the two serve
// different readers, so a class put in the wrong one is not found when an actor or a template is
// read.
void GameInterface::fillEventComponents()
{
    registerEngineEvents(m_EventFactory);
    registerTabletEvents(m_EventFactory);
    registerCameraEvents(m_EventFactory);
    registerPlayerEvents(m_EventFactory);
    m_ActorComponentsFactory.RegisterObject<CheckpointComponent>();
    m_componentsFactory.RegisterObject<CheckpointComponent_Template>();
    m_ActorComponentsFactory.RegisterObject<LinkComponent>();
    m_ActorComponentsFactory.RegisterObject<VirtualLinkComponent>();
    m_ActorComponentsFactory.RegisterObject<MoveChildrenComponent>();
    m_ActorComponentsFactory.RegisterObject<TextureGraphicComponent>();
    m_componentsFactory.RegisterObject<LinkComponent_Template>();
    m_componentsFactory.RegisterObject<VirtualLinkComponent_Template>();
    m_componentsFactory.RegisterObject<MoveChildrenComponent_Template>();
    m_ActorComponentsFactory.RegisterObject<BaseCameraComponent>();
    m_ActorComponentsFactory.RegisterObject<FixedCameraComponent>();
    m_ActorComponentsFactory.RegisterObject<Camera3dComponent>();
    m_ActorComponentsFactory.RegisterObject<CameraModifierComponent>();
    m_componentsFactory.RegisterObject<BaseCameraComponent_Template>();
    m_componentsFactory.RegisterObject<FixedCameraComponent_Template>();
    m_componentsFactory.RegisterObject<Camera3dComponent_Template>();
    m_ActorComponentsFactory.RegisterObject<SoundComponent>();
    m_ActorComponentsFactory.RegisterObject<MusicComponent>();
    m_ActorComponentsFactory.RegisterObject<MusicTrackComponent>();
    m_ActorComponentsFactory.RegisterObject<MusicControllerComponent>();
    m_ActorComponentsFactory.RegisterObject<UIMenuSoundComponent>();
    m_componentsFactory.RegisterObject<SoundComponent_Template>();
    m_componentsFactory.RegisterObject<MusicComponent_Template>();
    m_componentsFactory.RegisterObject<MusicTrackComponent_Template>();
    m_componentsFactory.RegisterObject<MusicControllerComponent_Template>();
    m_componentsFactory.RegisterObject<UIMenuSoundComponent_Template>();
    m_componentsFactory.RegisterObject<FXControllerComponent_Template>();
    m_componentsFactory.RegisterObject<CameraModifierComponent_Template>();
    // Videos in scenes: the player component and the surfaces showing a channel.
    m_ActorComponentsFactory.RegisterObject<VexoComponent>();
    m_ActorComponentsFactory.RegisterObject<VexoTextureGraphicComponent>();
    m_componentsFactory.RegisterObject<VexoComponent_Template>();
    m_componentsFactory.RegisterObject<VexoTextureGraphicComponent_Template>();
}

// A manager with an owns flag is created only when no instance exists, and its flag is set only
// then. Calling init twice therefore creates none of them again, and end leaves a manager made by
// someone else alone.
void GameInterface::init()
{
    // The main view's camera manager; the start-up initialises it after.
    if (!CameraControllerManager::getManagerFromId(1))
    {
        // The event manager is set through a static call, before any camera manager is created
        // here. No owns flag is kept for this manager, so end does not destroy it.
        CameraControllerManager::setEventManager(Singletons::get()->m_EventManager);
        CameraControllerManager::create<CameraControllerManager>(1);
    }
    if (!VirtualLinksManager::getInstance())
    {
        VirtualLinksManager::create();
        m_ownsVirtualLinks = true;
    }
    if (!FactionManager::s_instance)
    {
        FactionManager::create();
        // The instance is tested again, so a creation that yields none skips the initialisation
        // instead of dereferencing null.
        if (FactionManager::s_instance)
            FactionManager::s_instance->init();
        m_ownsFactions = true;
    }
    if (!LinkManager::s_instance)
    {
        LinkManager::create();
        m_ownsLinks = true;
    }
    if (!PadRumbleManager::s_instance)
    {
        PadRumbleManager::create();
        if (PadRumbleManager::s_instance)
            PadRumbleManager::s_instance->init();
        m_ownsRumble = true;
    }
    if (!EventDelayHandler::s_instance)
    {
        EventDelayHandler::create();
        m_ownsDelayHandler = true;
    }
    if (!DRCInteractManager::ms_instance)
    {
        DRCInteractManager::create();
        m_ownsTabletManager = true;
    }
    // This manager is neither created nor owned here. When it does not exist, the step is skipped
    // and the default container is not loaded by this call.
    if (SceneConfigManager* sceneConfigs = SceneConfigManager::getptr())
        sceneConfigs->loadDefault();
    // Before the game manager, whose start-up reads it.
    if (!GameDataManager::s_instance)
    {
        GameDataManager::create();
        m_ownsGameDataManager = true;
    }
}

// Runs through the managers in the exact reverse of their creation in init, so one created later
// is gone before those that were there when it started. A manager added to init needs its place
// here and its flag in the reset below.
void GameInterface::end()
{
    if (m_ownsGameDataManager)
        GameDataManager::destroy();
    if (m_ownsTabletManager)
        DRCInteractManager::destroy();
    if (m_ownsDelayHandler)
        EventDelayHandler::destroy();
    if (m_ownsRumble)
        PadRumbleManager::destroy();
    if (m_ownsLinks)
        LinkManager::destroy();
    if (m_ownsFactions)
        FactionManager::destroy();
    if (m_ownsVirtualLinks)
        VirtualLinksManager::destroy();
    // Resetting the flags makes a second call do nothing, which matters because the destructor
    // calls end again after an explicit one. It also lets a later init take ownership afresh.
    m_ownsTabletManager = m_ownsDelayHandler = m_ownsLinks = m_ownsVirtualLinks = m_ownsGameDataManager = false;
    m_ownsRumble = m_ownsFactions = false;
}

void GameInterface::postWorldUpdate(f32 dt)
{
    // The handler may be absent before init or after end, and then nothing is served. It is
    // updated whether or not this interface created it.
    if (EventDelayHandler::s_instance)
        EventDelayHandler::s_instance->update(dt);
}

void GameInterface::fillSequenceComponents()
{
    registerTapeClips(m_tapeClipFactory);
    // Tape components are actor components, so they join the component factories and not the clip
    // factory, which holds just the clips inside a tape.
    m_ActorComponentsFactory.RegisterObject<TapeCase_Component>();
    m_ActorComponentsFactory.RegisterObject<MasterTape>();
    m_componentsFactory.RegisterObject<TapeCase_Template>();
    m_componentsFactory.RegisterObject<MasterTape_Template>();
}

void GameInterface::fillMusicTreeComponents()
{
    registerMusicTreeNodeTemplates(m_MusicTreeNodeFactory);
}

void GameInterface::unloadGameResources()
{
    if (GameManager::s_instance)
        GameManager::s_instance->unloadGameResources();
}

void GameInterface::updateViewsBehavior(f32 dt)
{
    for (View* view : View::m_views)
    {
        // A view can be active without a camera, so both are tested. Cameras are reached through
        // their views, so one shared by two active views is updated twice in a frame.
        if (view->m_isActive && view->getCamera())
            view->getCamera()->update(dt);
    }
}

} // namespace QAN
