/*
 * Builds one fixed set of state chains for a page screen and passes the work of each hook state to
 * that screen. setupStateChains fills the chains from Init to Unprepare, with scene loading placed
 * in Init or in Prepare depending on m_delaySceneLoading. When a chain runs, its forwarding states
 * find their screen through screen() and return the hook's answer unchanged, so a hook that
 * answers Running holds its chain at that state. findPageChild and widgetOf are lookups for use by
 * the hooks.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ForceElementsReady.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UnloadScenes.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorRef.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"

#include <cstring>

namespace QAN
{

void QK_GS_GVX_SingleGSS::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    const bool delayed = m_delaySceneLoading != 0;
    QK_ScenesBatch* batch = createSceneBatch<QK_ScenesBatch>(m_sceneName, View::MASKID_ALL, m_delaySceneLoading);
    // Made ahead of the branches because both ways of loading use it: it is added once, to Init or
    // to Prepare.
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(batch);
    const QK_GameManager* game = QK_GameManager::getptr();
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        load->addScenePath(config->getUiScene(m_sceneName));
    // A state the chain refuses has no owner and is freed here, so a pointer handed to add should
    // not be used afterwards.
    auto add = [this](const char* chain, QK_GSState* state) {
        if (!addStateToChain(chain, state))
            deleteCategory(state);
    };

    if (!delayed)
    {
        // The load state carries the status to set once the scenes are in, which is why Init gets
        // no QK_GSS_GotoNextScreenStatus on this branch.
        load->m_statusOnLoad = EGSStatus_InitReady;
        add("Init", load);
    }
    else
        add("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());

    add("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_SingleGSS_prepare());
    if (delayed)
        add("Prepare", load);
    // Has to follow the load: with delayed loading the page's elements do not exist before Prepare
    // has brought the scenes in.
    add("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_ForceElementsReady());
    add("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());

    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_SingleGSS_beforeEnter());
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(1));
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());

    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_SingleGSS_process());
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));

    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_SingleGSS_beforeLeave());
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_SingleGSS_afterLeave());
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));

    if (delayed)
    {
        // Scenes loaded in Prepare are given back in Unprepare, so the next Prepare can load them
        // again. The unload runs ahead of gss_unprepare, so with delayed loading that hook must
        // not count on the page's actors.
        auto* unload = new (MemoryId::mId_GameplayMisc) QK_GSS_UnloadScenes();
        if (QK_ScenesBatch* own = getSceneBatch<QK_ScenesBatch>(String8(m_sceneName)))
            unload->m_sceneBatches.push_back(own);
        add("Unprepare", unload);
    }
    add("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_SingleGSS_unprepare());
    add("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

// Compares the part of each child's name before the "@" and returns the first match. For the name
// "star", a child "star@3" has length 4 and matches, while "starfish" has length 8 and does not.
// The length test is needed because strncmp over the child's 4 characters would also accept "star"
// when "starfish" is wanted.
Actor* QK_GS_GVX_SingleGSS::findPageChild(const Actor* page, const char* name)
{
    if (!page || !name)
        return nullptr;
    const String8 wanted(name);
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
    {
        Actor* child = ActorRef(ref).getActor();
        if (!child)
            continue;
        const String8 friendly = child->getUserFriendly();
        const char* text = friendly.cStr();
        const char* at = std::strchr(text, '@');
        const u32 length = at ? u32(at - text) : friendly.getLen();
        if (length == wanted.getLen() && std::strncmp(text, wanted.cStr(), length) == 0)
            return child;
    }
    return nullptr;
}

QK_UIWidgetGroup* QK_GS_GVX_SingleGSS::widgetOf(const ActorRef& ref)
{
    const Actor* actor = ref.getActor();
    return actor ? actor->GetComponent<QK_UIWidgetGroup>() : nullptr;
}

bool QK_GS_GVX_SingleGSS::canReceiveInput() const
{
    return QK_GS_Page::canReceiveInput() && const_cast<QK_GS_GVX_SingleGSS*>(this)->isActive();
}

// Null when the state has no screen or its screen is of another class. The forwarding states then
// answer success, so a missing hook does not hold up the chain.
QK_GS_GVX_SingleGSS* QK_GSS_GVX_SingleGSS_Base::screen() const
{
    return m_gameScreen ? DynamicCast<QK_GS_GVX_SingleGSS>(m_gameScreen) : nullptr;
}

// Shared by the hook states. The status is set before the screen is looked up, so the state counts
// as stopped even without a screen.
EGSState_ReturnValue QK_GSS_GVX_SingleGSS_Base::cancel()
{
    // A stopped chain ends the hook's work through its cancel hook only.
    m_status = GSStateStatus_Stopped;
    QK_GS_GVX_SingleGSS* s = screen();
    return s ? s->gss_cancel() : EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_GVX_SingleGSS_prepare::process(f32)
{
    QK_GS_GVX_SingleGSS* s = screen();
    return s ? s->gss_prepare() : EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_GVX_SingleGSS_beforeEnter::process(f32 dt)
{
    QK_GS_GVX_SingleGSS* s = screen();
    return s ? s->gss_beforeEnter(dt) : EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_GVX_SingleGSS_beforeLeave::process(f32 dt)
{
    QK_GS_GVX_SingleGSS* s = screen();
    return s ? s->gss_beforeLeave(dt) : EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_GVX_SingleGSS_afterLeave::process(f32 dt)
{
    QK_GS_GVX_SingleGSS* s = screen();
    return s ? s->gss_afterLeave(dt) : EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_GVX_SingleGSS_unprepare::process(f32)
{
    QK_GS_GVX_SingleGSS* s = screen();
    return s ? s->gss_unprepare() : EGSState_ReturnSuccess;
}

// The main loop's state is the one that also forwards init and terminate, giving a screen a place
// to set up and clean up around its gss_process frames.
EGSState_ReturnValue QK_GSS_GVX_SingleGSS_process::init()
{
    QK_GS_GVX_SingleGSS* s = screen();
    return s ? s->gss_processInit() : EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_GVX_SingleGSS_process::process(f32 dt)
{
    QK_GS_GVX_SingleGSS* s = screen();
    return s ? s->gss_process(dt) : EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_GVX_SingleGSS_process::terminate()
{
    QK_GS_GVX_SingleGSS* s = screen();
    return s ? s->gss_processTerminate() : EGSState_ReturnSuccess;
}

} // namespace QAN
