#include "QK/gameplay/components/UI/QK_UIPage.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Template)

ActorComponent* QK_UIPage_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage();
}

void QK_UIPage::sendUIEvent(const StringID& tag, const void* player)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules || !GetActor())
        return;
    QK_UIEventBase event(tag, GetActor()->getRef());
    event.m_TapePlayer = player;
    modules->broadcastEvent(&event);
}

void QK_UIPage::registerWidget(QK_UIWidgetGroupMenu* widget)
{
    for (QK_UIWidgetGroupMenu* known : m_widgets)
        if (known == widget)
            return;
    m_widgets.push_back(widget);
}

void QK_UIPage::unregisterWidget(QK_UIWidgetGroupMenu* widget)
{
    for (u32 i = 0; i < m_widgets.size(); ++i)
        if (m_widgets[i] == widget)
        {
            m_widgets.erase(m_widgets.begin() + i);
            return;
        }
}

void QK_UIPage::onFinalizeLoad()
{
    sendUIEvent(QK_UIEventBase::s_PageRegisterID, nullptr);
}

void QK_UIPage::onStartDestroy()
{
    sendUIEvent(QK_UIEventBase::s_PageUnregisterID, nullptr);
    m_gsPage = nullptr;
}

void QK_UIPage::setTransition(ETransition transition, f32 duration)
{
    if (transition >= Transition_Max)
        return;
    m_transitionDuration[transition] = duration;
    m_transitionTime[transition] = 0.0f;
    m_transitionPlaying[transition] = false;
}

bool QK_UIPage::hasTransition(ETransition transition) const
{
    return transition < Transition_Max && m_transitionDuration[transition] >= 0.0f;
}

f32 QK_UIPage::getTransitionDuration(ETransition transition) const
{
    return hasTransition(transition) ? m_transitionDuration[transition] : 0.0f;
}

f32 QK_UIPage::getTransitionPlaybackTime(ETransition transition) const
{
    return hasTransition(transition) ? m_transitionTime[transition] : 0.0f;
}

const void* QK_UIPage::getTransitionPlayer(ETransition transition) const
{
    return transition < Transition_Max ? &m_transitionTime[transition] : nullptr;
}

void QK_UIPage::playPageAnim(const StringID& /*label*/, ETransition transition, int /*flag*/)
{
    if (!hasTransition(transition))
        return;
    m_transitionTime[transition] = 0.0f;
    m_transitionPlaying[transition] = true;
}

void QK_UIPage::Update(f32 dt)
{
    for (u32 t = 0; t < Transition_Max; ++t)
    {
        if (!m_transitionPlaying[t])
            continue;
        m_transitionTime[t] += dt;
        if (m_transitionTime[t] >= m_transitionDuration[t])
        {
            m_transitionTime[t] = m_transitionDuration[t];
            m_transitionPlaying[t] = false;
            onStop(getTransitionPlayer(ETransition(t)));
        }
    }
}

void QK_UIPage::onStop(const void* player)
{
    sendUIEvent(QK_UIEventBase::s_AnimationPageStopped, player);
}

void QK_UIPage::dispatchInput(QK_PlayerId /*player*/, const StringID& /*action*/, PadType /*padType*/)
{
    // The page's widgets take the input; this page has none of its own.
}

} // namespace QAN
