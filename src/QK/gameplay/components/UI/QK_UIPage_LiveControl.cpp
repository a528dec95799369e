/*
 * Switches the game's pause off and on around the page's animations and keeps the dance-clip
 * button in step with the game manager. Entering sets the button from the manager's answer, and a
 * time-out event later turns it off. One setter stores the flag and passes it on to the widgets.
 */
#include "QK/gameplay/components/UI/QK_UIPage_LiveControl.h"

#include "QK/gameplay/Events/QK_RemoteAutodanceButtonTimeOutEvent.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_LiveControl, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_LiveControl_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_LiveControl)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_LiveControl_Template)

namespace
{

void setPause(int enable)
{
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setPauseEnable(enable);
}

} // namespace

void QK_UIPage_LiveControl::onEvent(Event* event)
{
    if (event && event->IsClassCRC(QK_RemoteAutodanceButtonTimeOutEvent::GetClassCRCStatic()))
        setAutodanceButtonEnable(0);
}

void QK_UIPage_LiveControl::onEnterBegin()
{
    // Off before the base starts its work and on again after the base has finished in onEnterEnd,
    // so the base's own steps are covered too.
    setPause(0);
    QK_UIPage::onEnterBegin();
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a game manager the button starts disabled.
    setAutodanceButtonEnable(game ? game->isAutodanceAllowed() : 0);
}

void QK_UIPage_LiveControl::onEnterEnd()
{
    QK_UIPage::onEnterEnd();
    setPause(1);
}

void QK_UIPage_LiveControl::onExitBegin()
{
    setPause(0);
    QK_UIPage::onExitBegin();
}

void QK_UIPage_LiveControl::onExitEnd()
{
    QK_UIPage::onExitEnd();
    setPause(1);
}

void QK_UIPage_LiveControl::setAutodanceButtonEnable(int enable)
{
    m_autodanceButtonEnable = enable;
    static const StringID s_goAutodance("goAutodance");
    for (QK_UIWidgetGroupMenu* widget : getWidgets())
    {
        if (!widget || widget->m_tag != s_goAutodance)
            continue;
        const QK_UIWidgetState* state = widget->getCurrentState();
        // The highlight is dropped when enabling as well as when disabling, and before setEnable
        // is called.
        if (state && state->m_ID == ST_Highlighted)
            widget->changeState(ST_Enabled);
        widget->setEnable(enable != 0);
    }
}

ActorComponent* QK_UIPage_LiveControl_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_LiveControl();
}

} // namespace QAN
