/*
 * Runs the pages of a loaded map through a small state machine. attach() collects the page actors
 * and queues the first one; update() then waits until the page is ready, lets it enter, and after
 * an exit starts waiting for the next. onEvent() takes input only while a page is fully in, picks
 * the target and starts the exit. m_shown and m_next index m_pages, with -1 for none, and together
 * they decide which scene stays enabled.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_StartMapPages.h"

#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/Log.h"
#include "core/object/BaseObject.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/tapes/TapePlayer.h"

namespace QAN
{

namespace QK_StartMapPagesImpl
{

// Null covers handle 0, a handle that no longer resolves and an object that is not an Actor, so
// callers test every result.
Actor* actorOf(u32 handle)
{
    BaseObject* object = handle ? ObjectRef(handle).getObject() : nullptr;
    return object ? DynamicCast<Actor>(object) : nullptr;
}

// The transition still runs while its tape plays.
bool transitionDone(const QK_UIPage* page, QK_UIPage::ETransition transition)
{
    // A page without a tape for this transition counts as done, so it moves on at the next update
    // instead of waiting forever.
    const TapePlayer* player = page->getTapePlayer(transition, false);
    return !player || !player->isPlaying();
}

} // namespace QK_StartMapPagesImpl

QK_StartMapPages::~QK_StartMapPages()
{
    detach();
}

u32 QK_StartMapPages::attach(World* world)
{
    // Dropping the former pages and registration first keeps a second attach() from listening
    // twice or mixing two worlds' pages.
    detach();
    if (!world)
        return 0;
    for (u32 i = 0; i < world->getSceneCount(); ++i)
        if (const Scene* scene = world->getSceneAt(i))
            for (Actor* actor : scene->m_ActorsList)
                if (actor && actor->GetComponent<QK_UIPage>())
                    m_pages.push_back(actor->getRef().getValue());
    if (m_pages.empty())
        return 0;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        modules->registerEvent(QK_UIEventWidgetValidated::GetClassCRCStatic(), this);
        m_listening = true;
    }
    // m_next must be set before holdHiddenPages(), which takes it as the visible page while
    // m_shown is -1; otherwise the first page's scene would be disabled too.
    m_next = 0;
    m_phase = Phase_WaitReady;
    holdHiddenPages();
    QAN_LOG_INFO("menu pages: %u pages, '%s' first", m_pages.size(), nameAt(0));
    return m_pages.size();
}

void QK_StartMapPages::detach()
{
    if (m_listening)
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->unregisterListener(this);
    m_listening = false;
    m_pages.clear();
    m_history.clear();
    m_shown = -1;
    m_next = -1;
    m_phase = Phase_None;
}

QK_UIPage* QK_StartMapPages::pageAt(u32 index) const
{
    Actor* actor = index < m_pages.size() ? QK_StartMapPagesImpl::actorOf(m_pages[index]) : nullptr;
    return actor ? actor->GetComponent<QK_UIPage>() : nullptr;
}

const char* QK_StartMapPages::nameAt(u32 index) const
{
    const Actor* actor = index < m_pages.size() ? QK_StartMapPagesImpl::actorOf(m_pages[index]) : nullptr;
    return actor ? actor->getUserFriendly().cStr() : "";
}

// Actors that are gone are skipped, and if two pages share a name the earlier in scene order wins.
s32 QK_StartMapPages::findPage(const char* name) const
{
    for (u32 i = 0; i < m_pages.size(); ++i)
        if (const Actor* actor = QK_StartMapPagesImpl::actorOf(m_pages[i]))
            if (actor->getUserFriendly() == String8(name))
                return s32(i);
    return -1;
}

QK_UIPage* QK_StartMapPages::getShownPage() const
{
    return m_shown >= 0 ? pageAt(u32(m_shown)) : nullptr;
}

void QK_StartMapPages::holdHiddenPages()
{
    // While nothing is shown, the awaited page's scene is kept enabled. During an exit m_shown is
    // still set, so the next page stays held until the exit ends.
    const s32 visible = m_shown >= 0 ? m_shown : m_next;
    for (u32 i = 0; i < m_pages.size(); ++i)
    {
        const Actor* page = QK_StartMapPagesImpl::actorOf(m_pages[i]);
        const Scene* scene = page ? page->getScene() : nullptr;
        if (!scene)
            continue;
        // The actors a widget spawns join its scene, so the whole scene
        // follows its page.
        for (Actor* actor : scene->m_ActorsList)
        {
            if (!actor)
                continue;
            // The state is tested first, so enable() and disable() are called on a change only,
            // although this runs every update and also catches newly spawned actors.
            if (s32(i) == visible && !actor->isEnabled())
                actor->enable();
            else if (s32(i) != visible && actor->isEnabled())
                actor->disable();
        }
    }
}

void QK_StartMapPages::update()
{
    if (m_phase == Phase_None)
        return;
    holdHiddenPages();
    switch (m_phase)
    {
    case Phase_WaitReady:
    {
        // If the awaited actor is gone the machine stops, and later updates do nothing until the
        // next attach().
        QK_UIPage* page = pageAt(u32(m_next));
        if (!page)
        {
            m_phase = Phase_None;
            return;
        }
        // Its widgets link their elements first, so the enter tapes find them.
        if (!page->isReady() && !page->checkIsReady(1))
            return;
        m_shown = m_next;
        m_next = -1;
        // The direction is set before onEnterBegin(), so it is already in place when the page
        // starts to enter.
        page->m_flowConfig = m_backward ? QK_UIPage::FlowConfig_Backward : QK_UIPage::FlowConfig_Forward;
        page->onEnterBegin();
        m_phase = Phase_Entering;
        QAN_LOG_INFO("menu pages: page '%s' enters%s", nameAt(u32(m_shown)), m_backward ? " backward" : "");
        return;
    }
    case Phase_Entering:
    {
        QK_UIPage* page = getShownPage();
        if (!page)
        {
            m_phase = Phase_None;
            return;
        }
        if (!QK_StartMapPagesImpl::transitionDone(page, QK_UIPage::Transition_Enter))
            return;
        page->onEnterEnd();
        // Its back button works once there is a page to go back to.
        page->activateBackButton(m_history.empty() ? 0 : 1);
        m_phase = Phase_In;
        QAN_LOG_INFO("menu pages: page '%s' is in", nameAt(u32(m_shown)));
        return;
    }
    case Phase_Leaving:
    {
        QK_UIPage* page = getShownPage();
        // A page deleted during its exit does not block the flow: the next one still gets its
        // turn.
        if (page && !QK_StartMapPagesImpl::transitionDone(page, QK_UIPage::Transition_Exit))
            return;
        if (page)
            page->onExitEnd();
        // With m_shown at -1, the call below disables the scene just left and enables the next one
        // in this same update; readiness is first checked in the following one.
        m_shown = -1;
        m_phase = Phase_WaitReady;
        holdHiddenPages();
        return;
    }
    case Phase_None:
    case Phase_In:
        return;
    }
}

void QK_StartMapPages::onEvent(Event* event)
{
    const auto* validated = event ? DynamicCast<QK_UIEventWidgetValidated>(event) : nullptr;
    QK_UIPage* page = getShownPage();
    // Events in other phases are dropped, so a second press during an exit cannot change the
    // target. Events from another page's widgets are dropped too.
    if (!validated || m_phase != Phase_In || !page || validated->m_page != page->GetActor())
        return;
    s32 target = -1;
    // The history is only read here and popped once the target is accepted, so a refused move
    // leaves it as it was.
    if (validated->m_isBack)
        target = m_history.empty() ? -1 : m_history.back();
    else
        target = findPage(validated->m_connectionToActivate.cStr());
    if (target < 0 || target == m_shown)
    {
        QAN_LOG_WARNING("menu pages: page '%s' has no page for connection '%s'%s", nameAt(u32(m_shown)),
                        validated->m_connectionToActivate.cStr(), validated->m_isBack ? " (back)" : "");
        return;
    }
    // Going from page 0 to page 2 makes the history {0}; going back targets 0 and empties it, so
    // page 0 enters with its back button off.
    m_backward = validated->m_isBack != 0;
    if (m_backward)
        m_history.pop_back();
    else
        m_history.push_back(m_shown);
    QAN_LOG_INFO("menu pages: page '%s' leaves for '%s'%s", nameAt(u32(m_shown)), nameAt(u32(target)),
                 m_backward ? " (back)" : "");
    m_next = target;
    page->onExitBegin();
    m_phase = Phase_Leaving;
}

String8 QK_StartMapPages::getListenerName() const
{
    return String8("QK_StartMapPages");
}

} // namespace QAN
