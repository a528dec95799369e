#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"

namespace QAN
{

class IClip;
class ITapeActorResolver;
class ObjectRef;
class ResourceContainer;
class Scene;
class String8;
class TapePlayer;

// Gives life to one clip inside one tape player: told when the clip starts,
// where the tape is inside it and when it ends. Each clip class makes its own
// kind of player; players are never serialised nor made by a class factory.
class ClipPlayer : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClipPlayer, IRTTIObject)

public:
    ClipPlayer() = default;
    explicit ClipPlayer(const IClip* clip) : m_clip(clip) {}
    ~ClipPlayer() override = default;

    void Serialize(CSerializerObject*, u32) override {}
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    // localTime: the tape time minus the clip's start, in ticks.
    virtual void update(f64 localTime) = 0;
    virtual void onActorLoaded() {}
    virtual void onFinalizeLoad() {}
    virtual void onStartDestroy() {}
    virtual void onActorClearComponents() {}
    virtual void onEnter() {}
    virtual void onExit() {}
    virtual void setScene(Scene*) {}
    virtual void setResourceContainer(ResourceContainer*) {}
    virtual void setOwnerRef(const ObjectRef&) {}
    virtual bool isReady() const { return true; }
    virtual bool isDiscarded() const { return true; }
    virtual void discard() {}
    virtual void setResolver(ITapeActorResolver* resolver) { m_actorResolver = resolver; }
    virtual void setOwnerTapePlayer(TapePlayer*) {}
    // Puts back what the clip changed: a player still inside its clip leaves it.
    virtual void reinit()
    {
        if (m_alive)
            onExit();
        m_alive = 0;
    }

    const IClip* getClip() const { return m_clip; }
    ITapeActorResolver* getResolver() const { return m_actorResolver; }

    const IClip* m_clip = nullptr;
    s32 m_alive = 0;
    ITapeActorResolver* m_actorResolver = nullptr;
    // The owning tape player's namespace text.
    const String8* m_actorNamespace = nullptr;
};

// Class identity and constructors of a player class; the concrete ones also
// make a default instance and update. Each clip's createPlayer makes its
// player; what a player does while its clip plays (update, entering and
// leaving the clip, restoring) comes with the player's own implementation, so
// for now update leaves the actors as they are.
#define QAN_DECLARE_CLIP_PLAYER_CLASS(ClassName, ParentName)                  \
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClassName, ParentName)                      \
                                                                              \
public:                                                                       \
    ClassName() = default;                                                    \
    explicit ClassName(const IClip* clip) : ParentName(clip) {}               \
    ~ClassName() override = default;

#define QAN_DECLARE_CLIP_PLAYER(ClassName, ParentName)                        \
    QAN_DECLARE_CLIP_PLAYER_CLASS(ClassName, ParentName)                      \
    IRTTIObject* CreateNewObject() const override;                            \
    void update(f64 localTime) override;

// A player made by CreateNewObject has no clip; the clip players are made by
// their clips.
#define QAN_IMPLEMENT_CLIP_PLAYER(ClassName)                                   \
    IRTTIObject* ClassName::CreateNewObject() const                           \
    {                                                                         \
        return new (MemoryId::mId_Serialization) ClassName();                 \
    }                                                                         \
    void ClassName::update(f64) {}

} // namespace QAN
