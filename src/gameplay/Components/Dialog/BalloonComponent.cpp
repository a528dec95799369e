/*
 * Puts a speaker's text into the balloon actor's text box and reports whether it was taken.
 * Loading looks up the sibling components and registers for the dialog events; an instruction then
 * fills or empties the box, and a finish or a break empties it. The reply is the m_isProcessed
 * mark on the event itself, which the sender reads as soon as delivery returns, so an instruction
 * has to be handled at once and not queued.
 */
#include "gameplay/Components/Dialog/BalloonComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/Dialog/BalloonComponent_Template.h"
#include "gameplay/Components/UI/RenderBoxComponent.h"
#include "gameplay/Components/UI/TextAnimScaleComponent.h"
#include "gameplay/Components/UI/TextBoxComponent.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Events/GameplayEvents.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(BalloonComponent)
QAN_IMPLEMENT_CREATION(BalloonComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(BalloonComponent_Template)
QAN_IMPLEMENT_CREATION(BalloonComponent_Template, mId_Serialization)

void BalloonComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_keepTextDisplay);
}

ActorComponent* BalloonComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) BalloonComponent();
}

BalloonComponent::~BalloonComponent() = default;

void BalloonComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

const BalloonComponent_Template* BalloonComponent::getBalloonTemplate() const
{
    return DynamicCast<BalloonComponent_Template>(m_template);
}

void BalloonComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    if (!m_actor)
        return;
    // These pointers are borrowed from the same actor. The text box may be missing, so each use
    // tests it first.
    m_textBoxComponent = m_actor->GetComponent<UITextBox>();
    m_textBoxComponent3D = m_actor->GetComponent<TextBoxComponent>();
    m_renderBoxComponent = m_actor->GetComponent<RenderBoxComponent>();
    m_textAnimScaleComponent = m_actor->GetComponent<TextAnimScaleComponent>();
    m_actor->registerEvent(EventInstructionDialog::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventInstructionDialogIsFinish::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventBreakDialog::GetClassCRCStatic(), this);
}

void BalloonComponent::setEnable(int enable)
{
    const BalloonComponent_Template* t = getBalloonTemplate();
    if ((t && t->m_keepTextDisplay) || !m_textBoxComponent)
        return;
    m_textBoxComponent->setIsDisplay(enable);
}

void BalloonComponent::onEvent(Event* event)
{
    if (auto* instruction = DynamicCast<EventInstructionDialog>(event))
    {
        // Without a text box nothing can show it: the speaker keeps offering.
        if (!m_textBoxComponent)
            return;
        m_hasInstruction = 1;
        // Two separate numbers share the vector: x is the maximum width and y is the text size,
        // not a height.
        m_textAreaSize = Vec2d(instruction->m_widthTextAreaMax, instruction->m_sizeText);
        if (instruction->m_isPrepare)
        {
            // The whole text is announced first; the balloon starts empty
            // and fills as the speaker reveals it.
            m_firstPartInstruction = 1;
            m_textBoxComponent->setPlainText(String8());
        }
        else
        {
            // For "Hi" the calls are prepare (empty box, flag 1), then "H" (flag 0), then "Hi".
            // Each part replaces the whole text, so parts must be growing prefixes and not
            // increments.
            m_firstPartInstruction = 0;
            m_textBoxComponent->setPlainText(instruction->m_text);
        }
        // Set for prepared and shown text alike, since the speaker waits for it in both cases
        // before going on.
        instruction->m_isProcessed = 1;
    }
    else if (DynamicCast<EventInstructionDialogIsFinish>(event) || DynamicCast<EventBreakDialog>(event))
    {
        // A finish and a break end in the same cleared state, so getting both, or one twice,
        // changes nothing more.
        m_hasInstruction = 0;
        m_firstPartInstruction = 0;
        if (m_textBoxComponent)
            m_textBoxComponent->setPlainText(String8());
    }
}

} // namespace QAN
