/*
 * Starts, steps and shuts down the game's side of the engine. The constructor lists the class
 * factories and hands half of them, still empty, to static readers; init fills and closes the
 * factories, then creates most of the managers, and end destroys them apart from a few. In
 * between, the frame methods pass time to delayed events and view cameras and keep the save notice
 * in step with the save adapter. The factories outlive end: the destructor is what withdraws them
 * from the readers.
 */
#include "gameplay/GameInterface.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/blendTree/Anim3DTree/Animation3DTree.h"
#include "engine/blendTree/AnimTree/AnimTree.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "engine/tapes/Tape.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "gameplay/Components/Common/VirtualLinkComponent.h"
#include "gameplay/Components/Misc/BezierBranchComponent.h"
#include "gameplay/Components/Tweening/TweenInstructionSet_Template.h"
#include "gameplay/Managers/CheatManager.h"
#include "gameplay/Managers/DRCInteractManager.h"
#include "gameplay/Managers/EventDelayHandler.h"
#include "gameplay/Managers/FactionManager.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Managers/GameModeParameters.h"
#include "gameplay/Managers/PadRumbleManager.h"
#include "gameplay/Managers/TaskManager.h"
#include "gameplay/PlayerIDInfo.h"
#include "gameplay/SceneConfigs/SceneConfigManager.h"
#include "gameplay/SceneConfigs/SceneConfigs.h"

#include <cstring>

namespace QAN
{

namespace
{
// Shared by the whole program rather than held per interface, so an observer can be set before a
// GameInterface is built.
GameInterface::StepObserver s_stepObserver = nullptr;
void* s_stepContext = nullptr;

// Each factory with the reader it is published to, so the pairs are set and
// cleared from one place.
template <typename Fn>
void forEachPublication(GameInterface& game, Fn&& fn)
{
    // Each call passes the factory's address with its reader's getter and setter. A newly
    // published factory needs one line here and is then both set by the constructor and cleared by
    // the destructor. 15 of the 30 factories built here are published this way.
    fn(&game.m_EventFactory, &EventBroadcaster::getPublishedEventsFactory, &EventBroadcaster::setEventsFactory);
    fn(&game.m_tapeClipFactory, &Tape::getClipFactory, &Tape::setClipFactory);
    fn(&game.m_ActorComponentsFactory, &ActorComponent::getComponentsFactory, &ActorComponent::setComponentsFactory);
    // This factory serves the template reader, although its name says components;
    // m_ActorComponentsFactory, one entry above, serves the components themselves.
    fn(&game.m_componentsFactory, &ActorComponent_Template::getTemplatesFactory,
       &ActorComponent_Template::setTemplatesFactory);
    fn(&game.m_sceneConfigsFactory, &SceneConfigs::getFactory, &SceneConfigs::setFactory);
    fn(&game.m_gameModeParametersFactory, &GameModeParameters::getFactory, &GameModeParameters::setFactory);
    fn(&game.m_playerIdInfoFactory, &PlayerIDInfo::getFactory, &PlayerIDInfo::setFactory);
    fn(&game.m_MusicTreeNodeFactory, &MusicTree_Template::getNodeFactory, &MusicTree_Template::setNodeFactory);
    fn(&game.m_AnimTreeNodeFactory, &AnimTree_Template::getNodeFactory, &AnimTree_Template::setNodeFactory);
    fn(&game.m_AnimTreeNodeInstanceFactory, &AnimTree::getNodeInstanceFactory, &AnimTree::setNodeInstanceFactory);
    fn(&game.m_Animation3DTreeNodeFactory, &Animation3DTree_Template::getNodeFactory,
       &Animation3DTree_Template::setNodeFactory);
    fn(&game.m_Animation3DTreeNodeInstanceFactory, &Animation3DTree::getNodeInstanceFactory,
       &Animation3DTree::setNodeInstanceFactory);
    fn(&game.m_tweenInstructionTemplateFactory, &TweenInstructionSet_Template::getFactory,
       &TweenInstructionSet_Template::setFactory);
    fn(&game.m_BezierBranchCoreComponentTemplateFactory, &BezierBranchComponent_Template::getFactory,
       &BezierBranchComponent_Template::setFactory);
    fn(&game.m_BezierBranchCoreComponentFactory, &BezierBranchComponent::getFactory,
       &BezierBranchComponent::setFactory);
}
} // namespace

void GameInterface::setStepObserver(StepObserver observer, void* context)
{
    s_stepObserver = observer;
    s_stepContext = context;
}

// Without an observer this does nothing, so passing null to setStepObserver turns the reports off.
void GameInterface::notifyStep(const char* step)
{
    if (s_stepObserver)
        s_stepObserver(step, s_stepContext);
}

GameInterface::GameInterface()
{
    // init closes the factories by walking m_factories, and findFactory searches it. A factory
    // left out of this list would stay open to registrations and could not be found by name.
    for (ObjectFactory* factory :
         {&m_ActorComponentsFactory, &m_AIBehaviorsFactory, &m_AIActionsFactory, &m_SeqEventFactory, &m_EventFactory,
          &m_AnimTreeNodeFactory, &m_AnimTreeNodeInstanceFactory, &m_MusicTreeNodeFactory, &m_gameScreenFactory,
          &m_persistentGameDataFactory, &m_componentsFactory, &m_btNodesFactory, &m_btNodesInstanceFactory,
          &m_classTemplateFactory, &m_shapesFactory, &m_physForceModifierTemplateFactory, &m_sceneConfigsFactory,
          &m_Animation3DTreeNodeFactory, &m_Animation3DTreeNodeInstanceFactory, &m_tweenInstructionFactory,
          &m_tweenInstructionTemplateFactory, &m_stateMachineTemplateFactory, &m_actorPlugControllerFactory,
          &m_actorPlugControllerTemplateFactory, &m_dialogFactory, &m_gameModeParametersFactory,
          &m_playerIdInfoFactory, &m_tapeClipFactory, &m_BezierBranchCoreComponentTemplateFactory,
          &m_BezierBranchCoreComponentFactory})
        m_factories.push_back(factory);
    // The readers hold the factories from now on; they stay empty until init.
    forEachPublication(*this, [](ObjectFactory* factory, auto, auto set) { set(factory); });
}

GameInterface::~GameInterface()
{
    // The factories are members, so they still exist while this body runs. A reader is cleared
    // only if it still holds this interface's factory: if A is built and then B, B's addresses
    // replace A's, and destroying A leaves them in place.
    forEachPublication(*this, [](ObjectFactory* factory, auto get, auto set) {
        if (get() == factory)
            set(nullptr);
    });
    Singletons* s = Singletons::get();
    // A cheat manager that init found already in the locator is not this interface's to delete;
    // the flag is true only when init made one.
    if (m_createdCheatManager && s->m_CheatManager)
    {
        CheatManager* cheats = s->m_CheatManager;
        // The locator is emptied first, so a lookup made during the deletion gets null rather than
        // an object being destroyed.
        Singletons::setCheatManager(nullptr);
        deleteCategory(cheats);
    }
}

// The match is exact and case-sensitive: "sceneConfigs" is found, "SceneConfigs" gives null. With
// a duplicate name the earliest in build order wins, so a derived game's factory cannot hide one
// listed by the constructor.
ObjectFactory* GameInterface::findFactory(const char* name) const
{
    for (ObjectFactory* factory : m_factories)
        if (std::strcmp(factory->getName().cStr(), name) == 0)
            return factory;
    return nullptr;
}

void GameInterface::initFactories()
{
    fillEngineComponents();
    fillGameplayComponents();
    fillEngineTemplateComponents();
    fillGameplayTemplateComponents();
    fillSequenceComponents();
    fillEventComponents();
    fillAnimTreeComponents();
    fillMusicTreeComponents();
    fillClassComponents();
    fillAnimation3DTreeComponents();
    fillTweenInstructions();
    fillGameModeParameters();
    fillBezierBranchCoreComponentFactory();
    // The one class registered directly here, since its factory has no fill method of its own.
    m_playerIdInfoFactory.RegisterObject<PlayerIDInfo>();
}

void GameInterface::init()
{
    // Each step is reported before its work begins, so if start-up stops, the last name observed
    // is the step that was running.
    notifyStep("VirtualLinksManager");
    VirtualLinksManager::create();

    notifyStep("initFactories");
    // A virtual call, so the derived game's registrations are also complete before the loop below
    // closes the factories.
    initFactories();
    // Loader threads read the factories without a lock from here on.
    for (ObjectFactory* factory : m_factories)
    {
        factory->closeRegistrations();
        QAN_LOG_VERBOSE("GameInterface: factory \"%s\" holds %u classes", factory->getName().cStr(),
                        factory->getRegisteredCount());
    }

    notifyStep("FactionManager");
    FactionManager::create();
    notifyStep("LinkManager");
    LinkManager::create();
    notifyStep("PadRumbleManager");
    PadRumbleManager::create();
    notifyStep("EventDelayHandler");
    EventDelayHandler::create();
    notifyStep("DRCInteractManager");
    DRCInteractManager::create();

    notifyStep("FactionManager::init");
    // The init calls form a second pass, after all five managers from FactionManager to
    // DRCInteractManager have had their create call.
    if (FactionManager::s_instance)
        FactionManager::s_instance->init();
    notifyStep("PadRumbleManager::init");
    if (PadRumbleManager::s_instance)
        PadRumbleManager::s_instance->init();

    // The main view's camera: a manager already holding id 1 is replaced.
    notifyStep("CameraControllerManager");
    // The event manager is handed over before the create call, so it is already in place when the
    // camera manager is built.
    CameraControllerManager::setEventManager(Singletons::get()->m_EventManager);
    CameraControllerManager::create<CameraControllerManager>(1);

    notifyStep("CheatManager");
    // A cheat manager already in the locator is kept, and m_createdCheatManager then stays false.
    if (!Singletons::get()->m_CheatManager)
    {
        if (CheatManager* cheats = new (MemoryId::mId_Singleton) CheatManager())
        {
            Singletons::setCheatManager(cheats);
            m_createdCheatManager = true;
        }
    }

    notifyStep("SceneConfigManager::loadDefault");
    if (SceneConfigManager* sceneConfigs = SceneConfigManager::getptr())
        sceneConfigs->loadDefault();

    notifyStep("TaskManager");
    TaskManager::createInstance();
}

void GameInterface::end()
{
    // This is not the reverse of init's order: PadRumbleManager goes first though it was created
    // fourth, while TaskManager is last in both. Observers see these steps with a leading "~". The
    // factories and their publications are left untouched.
    notifyStep("~PadRumbleManager");
    PadRumbleManager::destroy();
    notifyStep("~FactionManager");
    FactionManager::destroy();
    notifyStep("~LinkManager");
    LinkManager::destroy();
    notifyStep("~EventDelayHandler");
    EventDelayHandler::destroy();
    notifyStep("~DRCInteractManager");
    DRCInteractManager::destroy();
    notifyStep("~VirtualLinksManager");
    if (VirtualLinksManager::getInstance())
        VirtualLinksManager::destroy();
    notifyStep("~TaskManager");
    TaskManager::releaseInstance();
}

void GameInterface::postWorldUpdate(f32 dt)
{
    updateSavingNotification();
    const GameManager* game = GameManager::s_instance;
    // With no game manager the game counts as not paused. During a pause the handler receives no
    // dt, so paused time does not bring delayed events closer; the save notice above is still
    // updated.
    if (!(game && game->m_isInPause) && EventDelayHandler::s_instance)
        EventDelayHandler::s_instance->update(dt);
    TaskManager::getInstance();
}

void GameInterface::updateSavingNotification()
{
    const Adapter_Savegame* saves = Singletons::get()->m_Adapter_Savegame;
    if (!GameManager::s_instance)
        return;
    // A missing save adapter counts as no save running. The end call is repeated on each frame
    // without a save, which lets the minimum time run out: a save finished after 0.5 seconds keeps
    // its notice until 1.5.
    if (saves && saves->m_isSaving)
        GameManager::s_instance->displaySaveNotification(1, 0);
    else
        // A notice left up after the save would tell the player it still
        // runs.
        GameManager::s_instance->endSaveNotification(SAVE_NOTICE_MIN_SECONDS);
}

void GameInterface::unloadGameResources()
{
    if (GameManager::s_instance)
        GameManager::s_instance->unloadGameResources();
}

void GameInterface::updateViewsBehavior(f32 dt)
{
    // The loop goes by view, not by camera, so a camera shared by two active views is updated
    // twice with the same dt.
    for (View* view : View::m_views)
    {
        if (view->m_isActive && view->getCamera())
            view->getCamera()->update(dt);
    }
}

} // namespace QAN
