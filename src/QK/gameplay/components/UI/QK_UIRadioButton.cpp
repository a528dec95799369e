/*
 * Keeps a set of checkboxes exclusive purely through events. Once active, the component listens
 * for registrations, which add the sending actor's checkbox when the tag matches its own name, and
 * for changes, which it handles only when the sender is one of its live options. A tick unticks
 * the option that was checked before; an untick is either undone or accepted, depending on
 * m_forbidUnchecked. An accepted change ends in a broadcast naming the option gained, the one
 * lost, or both.
 */
#include "QK/gameplay/components/UI/QK_UIRadioButton.h"

#include "QK/gameplay/Events/QK_UIEventCheckbox.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIRadioButton)
QAN_IMPLEMENT_SERIALIZE(QK_UIRadioButton_Template)
QAN_IMPLEMENT_CREATION(QK_UIRadioButton, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIRadioButton_Template, mId_Serialization)

ActorComponent* QK_UIRadioButton_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIRadioButton();
}

QK_UIRadioButton::~QK_UIRadioButton()
{
    // Unregisters a component destroyed while still active, so that the modules manager is not
    // left with a pointer to it. After an ordinary deactivation m_listening is already false and
    // this does nothing more.
    onBecomeInactive();
}

void QK_UIRadioButton::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_forbidUnchecked);
        QAN_SERIALIZE_MEMBER(m_radioName);
    }
    serializer->closeCondition();
}

void QK_UIRadioButton::onBecomeActive()
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // m_listening makes a repeated activation harmless: the two events are registered once until
    // the next deactivation.
    if (!modules || m_listening)
        return;
    modules->registerEvent(QK_UIEventCheckboxChanged::GetClassCRCStatic(), this);
    modules->registerEvent(QK_UIEventRadioButtonRegister::GetClassCRCStatic(), this);
    m_listening = true;
}

void QK_UIRadioButton::onBecomeInactive()
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (modules && m_listening)
    {
        modules->unregisterEvent(QK_UIEventCheckboxChanged::GetClassCRCStatic(), this);
        modules->unregisterEvent(QK_UIEventRadioButtonRegister::GetClassCRCStatic(), this);
    }
    m_listening = false;
}

vector<QK_UIWidgetGroupMenu_Checkbox*> QK_UIRadioButton::getOptions() const
{
    vector<QK_UIWidgetGroupMenu_Checkbox*> alive;
    // The two vectors run in parallel: entry i of one belongs to entry i of the other, so anything
    // that adds or removes an option must change both.
    for (u32 i = 0; i < m_radioOptions.size() && i < m_optionActors.size(); ++i)
    {
        const Actor* actor = DynamicCast<Actor>(m_optionActors[i].getObject());
        // The stored checkbox pointer is only compared, never followed, until its actor is known
        // to be alive and still to carry that component.
        if (actor && actor->GetComponent<QK_UIWidgetGroupMenu_Checkbox>() == m_radioOptions[i])
            alive.push_back(m_radioOptions[i]);
    }
    return alive;
}

bool QK_UIRadioButton::isCheckedAtLeastOne() const
{
    for (const QK_UIWidgetGroupMenu_Checkbox* option : getOptions())
        if (option->isChecked())
            return true;
    return false;
}

void QK_UIRadioButton::onEvent(Event* event)
{
    if (!event)
        return;
    Actor* sender = DynamicCast<Actor>(event->getSender().getObject());
    if (const auto* reg = DynamicCast<QK_UIEventRadioButtonRegister>(event))
    {
        // Registrations reach every listening group; the hashed name decides which one takes the
        // box.
        if (reg->m_RadioManagerTag != StringID(m_radioName) || !sender)
            return;
        if (QK_UIWidgetGroupMenu_Checkbox* box = sender->GetComponent<QK_UIWidgetGroupMenu_Checkbox>())
        {
            m_radioOptions.push_back(box);
            m_optionActors.push_back(sender->getRef());
        }
        return;
    }
    const auto* changed = DynamicCast<QK_UIEventCheckboxChanged>(event);
    if (!changed || !sender)
        return;
    const vector<QK_UIWidgetGroupMenu_Checkbox*> options = getOptions();
    QK_UIWidgetGroupMenu_Checkbox* box = sender->GetComponent<QK_UIWidgetGroupMenu_Checkbox>();
    bool member = false;
    // Changes also arrive from checkboxes of other groups, or of none, and those are dropped here.
    for (const QK_UIWidgetGroupMenu_Checkbox* option : options)
        member = member || (box && option == box);
    if (!member)
        return;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (changed->m_isChecked)
    {
        Actor* unselected = nullptr;
        // Stops at the first other checked option. With A checked and B just ticked, A is unticked
        // and the notice says B selected, A unselected; with nothing checked before, the
        // unselected actor stays null.
        for (QK_UIWidgetGroupMenu_Checkbox* option : options)
            if (option != box && option->isChecked())
            {
                option->setChecked(0);
                unselected = option->GetActor();
                break;
            }
        QAN_LOG_INFO("radio '%s': '%s' chosen%s%s", m_radioName.cStr(), sender->getUserFriendly().cStr(),
                     unselected ? ", unchecked " : "", unselected ? unselected->getUserFriendly().cStr() : "");
        QK_UIEventRadioButtonChanged notice;
        notice.m_OptionSelected = sender;
        notice.m_OptionUnselected = unselected;
        if (modules)
            modules->broadcastEvent(&notice);
        return;
    }
    // Unticking the last checked option is refused: the box is ticked again and no change is
    // broadcast, since the choice stays what it was.
    if (m_forbidUnchecked && !isCheckedAtLeastOne())
    {
        QAN_LOG_INFO("radio '%s': '%s' stays checked", m_radioName.cStr(), sender->getUserFriendly().cStr());
        box->setChecked(1);
        return;
    }
    // The group is left with one option fewer, so the selected actor is not set in this notice.
    QK_UIEventRadioButtonChanged notice;
    notice.m_OptionUnselected = sender;
    if (modules)
        modules->broadcastEvent(&notice);
}

} // namespace QAN
