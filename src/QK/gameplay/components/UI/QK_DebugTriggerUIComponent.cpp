/*
 * Polls the first pad each frame and turns every button that has just gone down into a broadcast
 * of the trigger list stored under the same index. The lists come from the component's own data,
 * so the button's index is the one link between pad and triggers.
 */
#include "QK/gameplay/components/UI/QK_DebugTriggerUIComponent.h"

#include "QK/gameplay/Events/QK_EventDebugTriggerUIComponent.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/InputTypes.h"

#include <new>

namespace QAN
{

namespace
{
// The environment every debug read uses.
constexpr u32 kDebugInputEnvironment = 3;
} // namespace

QK_DebugTriggerUIComponent::~QK_DebugTriggerUIComponent() = default;
QAN_IMPLEMENT_SERIALIZE(QK_DebugTriggerUIComponent)
QAN_IMPLEMENT_CREATION(QK_DebugTriggerUIComponent, mId_Serialization)

void QK_DebugTriggerUIComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    // Fills lists 0 to 17 and stops at the first error, so a damaged list does not lead to more
    // reads. Lists 18 to 31 keep what they held.
    for (u32 button = 0; button < CookedButtonCount && !serializer->hasError(); ++button)
        QAN_SERIALIZE_CONTAINER(m_inputs[button]);
}

// Does nothing until both the input adapter and the module manager exist.
void QK_DebugTriggerUIComponent::Update(f32 /*dt*/)
{
    InputAdapter* input = InputAdapter::getptr();
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!input || !modules)
        return;
    PressStatus buttons[ButtonCount] = {};
    input->getGamePadButtons(kDebugInputEnvironment, 0, buttons, ButtonCount);
    for (u32 button = 0; button < ButtonCount; ++button)
    {
        // Reacts to the press alone, so a button held down does not send its list again on each
        // frame.
        if (buttons[button] != JustPressed)
            continue;
        // Built on the stack for this one broadcast; it no longer exists when the loop moves on.
        QK_EventDebugTriggerUIComponent pressed(m_inputs[button]);
        modules->broadcastEvent(&pressed);
    }
}

QK_DebugTriggerUIComponent_Template::~QK_DebugTriggerUIComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(QK_DebugTriggerUIComponent_Template)
QAN_IMPLEMENT_CREATION(QK_DebugTriggerUIComponent_Template, mId_Serialization)

ActorComponent* QK_DebugTriggerUIComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_DebugTriggerUIComponent();
}

} // namespace QAN
