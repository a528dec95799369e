#pragma once

#include "core/Types.h"
#include "core/serializer/ObjectFactory.h"

namespace QAN
{

class Actor;

// The game's side of the engine: registers its factories, creates and ends
// its managers, and hooks into the frame around the world update.
class GameInterface
{
public:
    // Fills the events factory with the engine's event classes and the tape
    // clip factory with the clip classes, and publishes them (to the
    // broadcasters and to the tapes), and the two component factories to the
    // actor readers, for as long as the interface lives.
    GameInterface();
    virtual ~GameInterface();
    GameInterface(const GameInterface&) = delete;
    GameInterface& operator=(const GameInterface&) = delete;

    virtual void initFactories() {}
    // Creates the generic managers the interface owns (virtual links, links,
    // delayed events, the tablet registry) unless another interface made
    // them; end destroys those it made, in reverse.
    virtual void init();
    virtual void end();
    virtual void preWorldUpdate(f32) {}
    // Serves the delayed events after the world update.
    virtual void postWorldUpdate(f32 dt);
    virtual void postUpdate(f32) {}
    // Each frame: the camera of every active view takes the frame's near, far
    // and aspect ratio.
    virtual void updateViewsBehavior(f32 dt);
    virtual void preDraw() {}
    // Asks the game manager, when there is one, to unload the game's resources.
    virtual void unloadGameResources();
    // A player became active with this actor.
    virtual void onPlayerActivated(u32 /*playerIndex*/, Actor* /*actor*/) {}

    // Registers Event, the engine's generic event classes and the tablet
    // events; the game's registrations add the rest.
    void fillEventComponents();
    // Registers the tape clip classes, in the order cooked tapes expect.
    void fillSequenceComponents();
    // Registers the node templates a cooked music tree may hold.
    void fillMusicTreeComponents();

    // Every event class under its class CRC: broadcasters compare classes
    // through it and cooked event lists are created from it.
    ObjectFactory m_EventFactory{"EventFactory"};
    // Every tape clip class under its class CRC: cooked tapes create their
    // clips from it.
    ObjectFactory m_tapeClipFactory{"TapeClipFactory"};
    // Actor component classes, and their template classes, under their class
    // CRCs: actors and actor templates read their component lists with them.
    ObjectFactory m_ActorComponentsFactory{"ActorComponentsFactory"};
    ObjectFactory m_componentsFactory{"ComponentsFactory"};
    // The game layer's data classes by class CRC, published to their
    // readers for as long as the interface lives.
    ObjectFactory m_sceneConfigsFactory{"sceneConfigs"};
    ObjectFactory m_gameModeParametersFactory{"gameModeParameters"};
    ObjectFactory m_playerIdInfoFactory{"playerIdInfo"};
    ObjectFactory m_gameScreenFactory{"gameScreen"};

    // Copied from the game configuration at the game manager's start-up.
    f32 m_cutSceneDefaultUnskippableDurationFirstTime = 2.0f;

    // The node templates of music trees, published to the music tree
    // template, which reads its nodes with it.
    ObjectFactory m_MusicTreeNodeFactory{"MusicTreeNodeFactory"};

private:
    bool m_ownsVirtualLinks = false;
    bool m_ownsLinks = false;
    bool m_ownsFactions = false;
    bool m_ownsRumble = false;
    bool m_ownsDelayHandler = false;
    bool m_ownsTabletManager = false;
    bool m_ownsGameDataManager = false;
};

} // namespace QAN
