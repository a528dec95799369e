#pragma once

#include "core/Types.h"

namespace QAN
{

class Actor;

// Actor component that plays one video on a channel. The video adapter
// updates the registered components itself (see VexoAdapter::update).
//
// Until actors exist the owner tells the component its actor and whether
// that actor is active; the actor model replaces both with the component's
// own actor and its active flag.
class VexoComponent
{
public:
    enum State : u32
    {
        Idle = 0,
        Preparing = 1,
        Ready = 2,
        Playing = 3,
        Discarding = 4,
    };

    VexoComponent() = default;
    virtual ~VexoComponent() = default;
    VexoComponent(const VexoComponent&) = delete;
    VexoComponent& operator=(const VexoComponent&) = delete;

    // Per-frame playback step; the player drives it once players exist.
    virtual void Update(f32 dt);

    Actor* GetActor() const { return m_actor; }
    void setActor(Actor* actor) { m_actor = actor; }
    bool isActorActive() const { return m_actorActive; }
    void setActorActive(bool active) { m_actorActive = active; }

    State m_state = Idle;

private:
    Actor* m_actor = nullptr;
    bool m_actorActive = false;
};

} // namespace QAN
