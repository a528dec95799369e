/*
 * Gives the workout pages their shared behaviour: finding widgets among the actors bound to the
 * page, and opening or closing the "next" button. The workout module sends an event with the
 * readiness of the next step; onEvent turns it into setButtonEnable, which searches the bound
 * children by tag. Derived pages use the same searches for their own widgets.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Sweat_Base.h"

#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModuleEvent_Sweat.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_UIWidgetState.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Sweat_Base, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Sweat_Base_Template, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Sweat_Program, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Sweat_Program_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Sweat_Base)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Sweat_Base_Template)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Sweat_Program)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Sweat_Program_Template)

QK_UIPage_Sweat_Base::~QK_UIPage_Sweat_Base() = default;

void QK_UIPage_Sweat_Base::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

void QK_UIPage_Sweat_Base::getBoundChildren(vector<Actor*>& out) const
{
    const Actor* page = GetActor();
    if (!page)
        return;
    // References that do not resolve to an actor are skipped. The results are appended and the
    // vector is not cleared, so a caller that reuses one must empty it first.
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        if (Actor* child = DynamicCast<Actor>(ref.getObject()))
            out.push_back(child);
}

void QK_UIPage_Sweat_Base::getNamedTextBoxes(const char* name, vector<UITextBox*>& out) const
{
    vector<Actor*> children;
    getBoundChildren(children);
    for (Actor* child : children)
        if (child->getUserFriendly().equals(String8(name), true))
            if (UITextBox* box = child->GetComponent<UITextBox>())
                out.push_back(box);
}

void QK_UIPage_Sweat_Base::setButtonEnable(const StringID& tag, int enable)
{
    // Kept even when no widget carries the tag.
    m_nextButtonEnable = enable;
    vector<Actor*> children;
    getBoundChildren(children);
    for (Actor* child : children)
    {
        QK_UIWidgetGroupMenu* widget = child->GetComponent<QK_UIWidgetGroupMenu>();
        if (!widget || widget->m_tag != tag)
            continue;
        // A widget that has no state yet skips the walk but still receives the setEnable below.
        if (widget->getCurrentState())
        {
            widget->changeState(ST_Enabled);
            // Passing through Disabled makes the last step a real change even for a widget that
            // was already in Enabled.
            widget->changeState(ST_Disabled);
            widget->changeState(ST_Enabled);
        }
        // Has to follow the walk, which ends in Enabled: with 0 asked, this call is what closes
        // the button.
        widget->setEnable(m_nextButtonEnable != 0);
    }
}

void QK_UIPage_Sweat_Base::onEvent(Event* event)
{
    // The event is not consumed; the parent class receives it too.
    if (const auto* ready = DynamicCast<QK_GameModuleEvent_Sweat_NextIsReady>(event))
        setButtonEnable(StringID("next"), ready->m_isNextReady);
    QK_UIPage::onEvent(event);
}

ActorComponent* QK_UIPage_Sweat_Base_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Sweat_Base();
}

ActorComponent* QK_UIPage_Sweat_Program_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Sweat_Program();
}

} // namespace QAN
