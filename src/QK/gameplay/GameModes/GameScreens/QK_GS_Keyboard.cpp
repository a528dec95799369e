/*
 * Runs the on-screen keyboard page and guards it when it asks for a parental code.
 * setupParentalKeyboard records the destination in the module manager and configures the page;
 * when "confirm" is validated, QK_GSS_Keyboard::processEvent reads that destination back and has
 * the screen check the typed code. An accepted code lets the event through to the base page state,
 * while a refused one stops there. The count of wrong codes and the lockout time live on the
 * screen object, not on the state, so entering the page again does not clear them.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Keyboard.h"

#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_Keyboard.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

#include <cstring>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Keyboard, mId_GameplayMisc)

namespace QK_GS_KeyboardImpl
{

// Gives an empty Path when the game manager or its configuration is absent.
Path uiScene(const char* name)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    return config ? config->getUiScene(name) : Path();
}

// Reads 0.0 without a system adapter; checkParentalCode accepts no code in that case either.
f64 now()
{
    SystemAdapter* system = SystemAdapter::getptr();
    return system ? system->getTime() : 0.0;
}

// The shop connection's answer that accepts a parental code.
constexpr s32 SHOP_CODE_ACCEPTED = 3;

// What the shop connection answers for a code; without a connection the
// purchase behind the parental code is refused.
s32 shopParentalCodeAnswer(const char* code)
{
    QK_ConnectionManager_Wii* shop = QK_ConnectionManager_Wii::getptr();
    return shop ? shop->SetParentalCode(code) : -1;
}

} // namespace QK_GS_KeyboardImpl

void QK_GS_Keyboard::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GameScreen::createFlowConnections(node);
    if (node)
        node->addConnection(StringID("confirm"));
}

void QK_GS_Keyboard::createSceneBatches() { createSceneBatch<QK_ScenesBatch>("Keyboard", View::MASKID_ALL, 0); }

void QK_GS_Keyboard::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatchAt(0));
    load->addScenePath(QK_GS_KeyboardImpl::uiScene("keyboard"));
    // Init holds no QK_GSS_GotoNextScreenStatus, so the load state itself must carry the status to
    // set once the scene is loaded.
    load->m_statusOnLoad = EGSStatus_InitReady;
    addStateToChain("Init", load);
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The page is entered before the next state moves the screen on to its active status.
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(1));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_Keyboard());
    // Comes after the keyboard state in the chain, so the screen is deactivated once that state
    // has finished.
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

void QK_GS_Keyboard::SetKeyboardConfig(s32 driver, s32 keyboardType, u32 titleId, const StringID& eventTag,
                                       u32 maxEntry, u32 explanationId)
{
    // The page component must already exist and be a keyboard page; otherwise the whole
    // configuration is dropped silently.
    QK_UIPage_Keyboard* page = DynamicCast<QK_UIPage_Keyboard>(getPageComponent());
    if (!page)
        return;
    // Every driver value other than ParentControl is stored as None, so processEvent asks for a
    // code check for ParentControl alone.
    page->m_driver = driver == QK_UIPage_Keyboard::ParentControl ? QK_UIPage_Keyboard::ParentControl
                                                                  : QK_UIPage_Keyboard::None;
    page->m_keyboardType = keyboardType;
    page->setEventTag(eventTag);
    page->setTitle(titleId);
    page->setKeyboardMaxEntry(maxEntry);
    page->setDefaultExplanation(explanationId);
}

// A negative m_lockedUntil means no lockout. The end is exclusive: with 160.0 stored, a try at
// 159.9 is locked out and one at 160.0 is not.
bool QK_GS_Keyboard::isLockedOut() const { return m_lockedUntil >= 0.0 && QK_GS_KeyboardImpl::now() < m_lockedUntil; }

bool QK_GS_Keyboard::checkParentalCode(const char* code, u32 destination)
{
    using namespace QK_GS_KeyboardImpl;
    // An expired lockout has to be cleared before the count is used again. If the third wrong code
    // comes at 100.0, m_lockedUntil becomes 160.0; a try at 130.0 is refused without being
    // counted, and one at 160.0 resets the count to 0 and is checked. Without the reset, a single
    // wrong code after the delay would raise the count to 4 and lock again at once.
    if (m_lockedUntil >= 0.0 && !isLockedOut())
    {
        // The delay has run out: a fresh series of tries.
        m_lockedUntil = -1.0;
        m_wrongCodes = 0;
    }
    if (isLockedOut())
    {
        QAN_LOG_INFO("keyboard: parental code refused unchecked, %.0f s of delay left", m_lockedUntil - now());
        return false;
    }
    SystemAdapter* system = SystemAdapter::getptr();
    // A null code or a missing system adapter counts as a wrong code, just like a mismatch.
    bool accepted = system && code && system->isParentalCodeValid(code);
    // The shop is asked only about a code the console has already accepted, and its refusal adds
    // to the same count of wrong codes.
    if (accepted && destination == ParentalCtrlDest_Shop)
        accepted = shopParentalCodeAnswer(code) == SHOP_CODE_ACCEPTED;
    if (accepted)
    {
        // Only refusals in a row add up: two wrong codes followed by a right one leave three new
        // tries.
        m_wrongCodes = 0;
        QAN_LOG_INFO("keyboard: parental code accepted");
        return true;
    }
    // The count is raised before the comparison, so the third refusal itself starts the delay.
    if (++m_wrongCodes >= MAX_WRONG_CODES)
        m_lockedUntil = now() + LOCKOUT_SECONDS;
    QAN_LOG_INFO("keyboard: parental code refused (%u in a row)", m_wrongCodes);
    return false;
}

bool QK_GS_Keyboard::askParentalCode(u32 destination)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // Setup has to succeed before the broadcast, so that the destination and the page are ready
    // when the pages react. It also returns false without a module manager, which is why modules
    // can be used below without a check of its own.
    if (!setupParentalKeyboard(destination))
        return false;
    QK_UIEventWidgetValidated validated;
    validated.setConnectionToActivate("parentalControl");
    modules->broadcastEvent(&validated);
    return true;
}

bool QK_GS_Keyboard::setupParentalKeyboard(u32 destination)
{
    // The explanation shown under the title for each destination; the video
    // channel has none of its own and keeps the last one.
    u32 explanation = 0;
    if (destination == ParentalCtrlDest_Gvx)
        explanation = 9422;
    else if (destination == ParentalCtrlDest_Shop)
        explanation = 7229;
    else if (destination != ParentalCtrlDest_Qktv)
        return false;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return false;
    // Kept in the manager because the check happens later, in QK_GSS_Keyboard::processEvent, which
    // has no other record of the destination.
    modules->setCurrParentalCtrlDest(ParentalCtrlDest(destination));
    modules->setupKeyboard(QK_UIPage_Keyboard::ParentControl, QK_UIPage_Keyboard::NUMERIC, 8760,
                           StringID("ParentalCode"), QK_UIPage_Keyboard::PARENTAL_CODE_LENGTH, explanation);
    return true;
}

// ---------------------------------------------------------------- state

EGSState_ReturnValue QK_GSS_Keyboard::process(f32 dt)
{
    checkForBackButtonActivation();
    // The base state's result decides whether the page loop goes on or ends.
    return QK_GSS_UpdatePage::process(dt);
}

void QK_GSS_Keyboard::processEvent(Event* event)
{
    // Null for any other kind of event, which then skips the code check and goes straight to the
    // base.
    const QK_UIEventWidgetValidated* validated =
            event && event->IsClassCRC(QK_UIEventWidgetValidated::GetClassCRCStatic())
                    ? static_cast<const QK_UIEventWidgetValidated*>(event)
                    : nullptr;
    auto* page = DynamicCast<QK_UIPage_Keyboard>(m_pageComponent);
    auto* screen = DynamicCast<QK_GS_Keyboard>(m_gameScreen);
    if (validated && page && screen && validated->m_connectionToActivate == String8("confirm") &&
        page->m_driver == QK_UIPage_Keyboard::ParentControl)
    {
        const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        // Without a module manager the destination is None, so just the console's own check
        // applies.
        const u32 destination = modules ? u32(modules->getCurrParentalCtrlDest()) : u32(ParentalCtrlDest_None);
        if (!screen->checkParentalCode(page->getText().cStr(), destination))
        {
            // Returning here keeps the event from the base state, so a refused code is not handled
            // as a confirmation.
            page->onWrongCodeValidated();
            return;
        }
    }
    QK_GSS_UpdatePage::processEvent(event);
}

void QK_GSS_Keyboard::processConnection(const String8& name, bool isBack)
{
    // The base handles the connection first; the page is told of the confirmation afterwards.
    QK_GSS_UpdatePage::processConnection(name, isBack);
    if (name == String8("confirm"))
        if (auto* page = DynamicCast<QK_UIPage_Keyboard>(m_pageComponent))
            page->confirmKeyboard();
}

} // namespace QAN
