/*
 * Ties a screen to the menu pages that live in its scenes. UI events bring pages into and out of
 * m_relatedPages, keyed by the actor's friendly name, and the page lookup, the input gate and the
 * event forwarding all work from that map. Other events, and input that passes the gate, go on to
 * the base screen, which hands them to the current states. Activation only moves the status; the
 * state chains react to it.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/memory/Memory.h"
#include "core/object/BaseObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Page, mId_GameplayMisc)

QK_GS_Page::QK_GS_Page()
{
    m_activateScenesWithScreen = 0;
}

void QK_GS_Page::resetConnectionToProcess()
{
    m_connectionToProcess = String8();
    m_isBackToProcess = 0;
}

Actor* QK_GS_Page::getRelatedPage() const
{
    return m_relatedPages.empty() ? nullptr : m_relatedPages.begin()->second;
}

QK_UIPage* QK_GS_Page::getPageComponent() const
{
    const Actor* actor = getRelatedPage();
    return actor ? actor->GetComponent<QK_UIPage>() : nullptr;
}

bool QK_GS_Page::canReceiveInput() const
{
    // Without a modules manager nothing can refuse input, so the answer is true. A screen with no
    // registered page also answers true, as the loop has nothing to ask.
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return true;
    for (auto it = m_relatedPages.begin(); it != m_relatedPages.end(); ++it)
        if (!modules->canReceiveInputs(it->second))
            return false;
    return true;
}

QK_GM_FlowNode* QK_GS_Page::getDestinationNode(const char* name) const
{
    const QK_GM_FlowNode* node = m_currentGMAttach.m_flowNode;
    const QK_GM_FlowConnection* connection = node ? node->findConnection(StringID(name)) : nullptr;
    return connection ? connection->m_node : nullptr;
}

void QK_GS_Page::activate(int active)
{
    // Tested before the running comparison, so that a screen that was prepared but not entered
    // goes to Unprepare instead of Leave.
    if (!active && m_status == EGSStatus_PrepareReady)
    {
        changeStatus(EGSStatus_Unprepare);
        return;
    }
    const bool running = isActive() || isTransiting();
    // A request that matches the present state is dropped: a second activate(1) while the screen
    // runs does not enter it again.
    if ((active != 0) == running)
        return;
    if (active)
    {
        m_setAsBackConnection = 1;
        changeStatus(EGSStatus_Enter);
    }
    else
        changeStatus(EGSStatus_Leave);
}

void QK_GS_Page::processEvent(Event* event)
{
    if (event && event->IsClassCRC(QK_UIEventBase::GetClassCRCStatic()))
    {
        const QK_UIEventBase* ui = static_cast<const QK_UIEventBase*>(event);
        if (ui->m_Tag == QK_UIEventBase::s_PageRegisterID || ui->m_Tag == QK_UIEventBase::s_PageUnregisterID)
        {
            Actor* actor = dynamic_cast<Actor*>(ui->getSender().getObject());
            if (!actor)
                return;
            const StringID key(actor->getUserFriendly().cStr());
            if (ui->m_Tag == QK_UIEventBase::s_PageUnregisterID)
            {
                auto found = m_relatedPages.find(key);
                if (found != m_relatedPages.end())
                    m_relatedPages.erase(found);
                return;
            }
            QK_UIPage* page = actor->GetComponent<QK_UIPage>();
            // A page of another screen's scenes, or one already known by that
            // name, is left alone.
            if (page && m_relatedPages.find(key) == m_relatedPages.end() && isHostingActor(actor))
            {
                m_relatedPages.insert(key, actor);
                page->setGSPage(this);
            }
            // Registration events end here whether or not the page was accepted; neither the
            // states nor the page see them.
            return;
        }
    }
    QK_GameScreen::processEvent(event);
    // Tested after the states have run, because they may have changed the status while handling
    // the event.
    if (isActive() || isTransiting())
        if (QK_UIPage* page = getPageComponent())
            page->onEvent(event);
}

void QK_GS_Page::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    if (canReceiveInput())
        QK_GameScreen::receiveInput(player, padType, value, action);
}

} // namespace QAN
