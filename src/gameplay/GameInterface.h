#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/ObjectFactory.h"

namespace QAN
{

class Actor;

// The game's side of the engine: the named class factories through which all
// cooked data is instantiated, the generic gameplay managers, and three steps
// of every frame. Exactly one exists, of the game's derived class; the
// factories are built empty and filled by init, before any data is read.
class GameInterface
{
public:
    // Builds the factories empty, in the order below, and publishes to their
    // readers those that data is read with.
    GameInterface();
    virtual ~GameInterface();
    GameInterface(const GameInterface&) = delete;
    GameInterface& operator=(const GameInterface&) = delete;

    // The engine's and the generic layer's registrations; the game's override
    // runs these first.
    virtual void initFactories();
    // Once at start-up: the virtual-links manager, the factories (then closed
    // to registrations), then the other generic managers.
    virtual void init();
    // Once at shutdown: destroys what init made, except the camera controller
    // and cheat managers, which stay.
    virtual void end();
    virtual void preWorldUpdate(f32) {}
    // The save notification, then the delayed events unless the game is paused.
    virtual void postWorldUpdate(f32 dt);
    // A player became active with this actor.
    virtual void onPlayerActivated(u32 /*playerIndex*/, Actor* /*actor*/) {}
    // Each frame: the camera of every active view that has one is updated.
    virtual void updateViewsBehavior(f32 dt);
    // Asks the game manager, when there is one, to unload the game's resources.
    virtual void unloadGameResources();

    // Shows the save notice while the save adapter writes; hides it once the
    // save is over and it has shown for SAVE_NOTICE_MIN_SECONDS.
    void updateSavingNotification();
    static constexpr f64 SAVE_NOTICE_MIN_SECONDS = 1.5;
    void setCutSceneDefaultUnskippableDurationFirstTime(f32 seconds)
    {
        m_cutSceneDefaultUnskippableDurationFirstTime = seconds;
    }

    // The fills, one per list, each a fixed sequence of registrations.
    void fillEngineComponents();
    void fillGameplayComponents();
    void fillEngineTemplateComponents();
    void fillGameplayTemplateComponents();
    void fillSequenceComponents();
    void fillEventComponents();
    void fillAnimTreeComponents();
    void fillMusicTreeComponents();
    void fillClassComponents();
    void fillAnimation3DTreeComponents();
    void fillTweenInstructions();
    void fillGameModeParameters();
    void fillBezierBranchCoreComponentFactory();

    // Every factory the interface owns, the game's included, in build order.
    const vector<ObjectFactory*>& getFactories() const { return m_factories; }
    // The owned factory of that name, or null.
    ObjectFactory* findFactory(const char* name) const;

    // Observes the steps of init and end by name (tests record their order).
    using StepObserver = void (*)(const char* step, void* context);
    static void setStepObserver(StepObserver observer, void* context);
    static void notifyStep(const char* step);

    ObjectFactory m_ActorComponentsFactory{"ActorComponents"};
    ObjectFactory m_AIBehaviorsFactory{"AIBehaviors"};
    ObjectFactory m_AIActionsFactory{"AIActions"};
    ObjectFactory m_SeqEventFactory{"SeqEvent"};
    ObjectFactory m_EventFactory{"Event"};
    ObjectFactory m_AnimTreeNodeFactory{"AnimTreeNode"};
    ObjectFactory m_AnimTreeNodeInstanceFactory{"AnimTreeNodeInstance"};
    ObjectFactory m_MusicTreeNodeFactory{"MusicTreeNode"};
    ObjectFactory m_gameScreenFactory{"gameScreen"};
    ObjectFactory m_persistentGameDataFactory{"persistentGameData"};
    ObjectFactory m_componentsFactory{"components"};
    ObjectFactory m_btNodesFactory{"btNodes"};
    ObjectFactory m_btNodesInstanceFactory{"btNodesInstance"};
    ObjectFactory m_classTemplateFactory{"classTemplate"};
    ObjectFactory m_shapesFactory{"shapes"};
    ObjectFactory m_physForceModifierTemplateFactory{"physForceModifierTemplate"};
    ObjectFactory m_sceneConfigsFactory{"sceneConfigs"};
    ObjectFactory m_Animation3DTreeNodeFactory{"Animation3DTreeNode"};
    ObjectFactory m_Animation3DTreeNodeInstanceFactory{"Animation3DTreeNodeInstance"};
    ObjectFactory m_tweenInstructionFactory{"tweenInstruction"};
    ObjectFactory m_tweenInstructionTemplateFactory{"tweenInstructionTemplate"};
    ObjectFactory m_stateMachineTemplateFactory{"stateMachineTemplate"};
    ObjectFactory m_actorPlugControllerFactory{"actorPlugController"};
    ObjectFactory m_actorPlugControllerTemplateFactory{"actorPlugControllerTemplate"};
    ObjectFactory m_dialogFactory{"dialog"};
    ObjectFactory m_gameModeParametersFactory{"gameModeParameters"};
    ObjectFactory m_playerIdInfoFactory{"playerIdInfo"};
    ObjectFactory m_tapeClipFactory{"tapeClip"};
    ObjectFactory m_BezierBranchCoreComponentTemplateFactory{"BezierBranchCoreComponentTemplate"};
    ObjectFactory m_BezierBranchCoreComponentFactory{"BezierBranchCoreComponent"};

    s32 m_isShowingSavingNotification = 0;
    f64 m_timeStartedNotifyingSave = 0.0;
    s32 m_savePromptCount = 0;
    // Replaced by the game configuration's value once it is loaded.
    f32 m_cutSceneDefaultUnskippableDurationFirstTime = 2.0f;
    bool (*m_canInterruptCutSceneCallback)() = nullptr;
    void (*m_cutSceneAlreadySeenCallback)() = nullptr;

protected:
    // The derived game adds its own factories here, so init closes them too.
    void addOwnedFactory(ObjectFactory& factory) { m_factories.push_back(&factory); }

private:
    vector<ObjectFactory*> m_factories;
    // Made by init when the locator had none: released with the interface.
    bool m_createdCheatManager = false;
};

} // namespace QAN
