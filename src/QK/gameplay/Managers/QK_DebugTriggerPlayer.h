#pragma once

#include "QK/gameplay/Events/QK_DebugTriggerInput.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/events/Event.h"

namespace QAN
{

class Actor;

// Makes the debug buttons of menu scenes visible: for every trigger of a
// pressed button, the actor of that user-friendly name in an active world
// plays the trigger's tape label, and its widget elements play the light
// animations bound to the trigger id. Each step is logged, so a binding to a
// missing actor or label shows in the log rather than passing silently.
class QK_DebugTriggerPlayer : public IEventListener
{
public:
    // Listens to the module manager's debug-trigger events from now on.
    void attach();
    // Stops listening (the manager may already be gone).
    void detach();

    void onEvent(Event* event) override;
    String8 getListenerName() const override;

    // The number of tapes started for these triggers.
    u32 play(const vector<QK_DebugTriggerInput>& triggers) const;
    // The first actor of that user-friendly name in the scenes of the active
    // worlds, or null.
    static Actor* findActor(const String8& name);

private:
    bool m_attached = false;
};

} // namespace QAN
