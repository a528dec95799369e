/*
 * Keeps a menu page running until a way out is chosen. Validated widgets and the back input lead
 * to processConnection(), which stores a connection name on the page screen, or to
 * processBackConnection(), which flags a step back instead. Both set m_connectionValidated, which
 * ends the state at the next process() and shuts out later choices until init() clears it.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"

#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/strings/StringID.h"
#include "engine/actors/Actor.h"

namespace QAN
{

namespace
{
// The menus' back action.
constexpr u32 MENU_BACK_ACTION = 0x93ACE78Cu;
} // namespace

EGSState_ReturnValue QK_GSS_UpdatePage::init()
{
    m_updateTime = 0.0f;
    m_connectionValidated = false;
    m_inputReturnValue = EGSState_ReturnNA;
    // Null when the screen is not a page screen; no connection can then be validated.
    m_pageGameScreen = dynamic_cast<QK_GS_Page*>(m_gameScreen);
    m_pageComponent = m_pageGameScreen ? m_pageGameScreen->getPageComponent() : nullptr;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_UpdatePage::process(f32 dt)
{
    m_updateTime += dt;
    // EGSState_ReturnNA means that no result has been forced; another value takes precedence over
    // m_connectionValidated.
    if (m_inputReturnValue != EGSState_ReturnNA)
        return m_inputReturnValue;
    return m_connectionValidated ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

void QK_GSS_UpdatePage::processEvent(Event* event)
{
    if (!event || !event->IsClassCRC(QK_UIEventWidgetValidated::GetClassCRCStatic()) || !m_gameScreen)
        return;
    const QK_UIEventWidgetValidated* validated = static_cast<const QK_UIEventWidgetValidated*>(event);
    const QK_GM_FlowNode* node = m_gameScreen->getCurrentGMAttach().m_flowNode;
    // A back event prefers the node's own back connection when that is ready; otherwise the
    // connection named in the event is tried.
    if (validated->m_isBack && node && node->hasBackConnection() && node->isBackConnectionReady())
    {
        // No name is needed, since processBackConnection() finds the destination through the flow
        // node.
        processConnection(String8(), true);
        return;
    }
    const char* name = validated->m_connectionToActivate.cStr();
    if (m_gameScreen->connectionExists(name) && m_gameScreen->isConnectionReady(name, 0))
        processConnection(validated->m_connectionToActivate, validated->m_isBack != 0);
}

void QK_GSS_UpdatePage::processConnection(const String8& name, bool isBack)
{
    if (!m_pageGameScreen || m_connectionValidated)
        return;
    // True means handled, not necessarily leaving: a derived state may have closed its popup, or
    // the destination may not be ready.
    if (isBack && processBackConnection())
        return;
    m_pageGameScreen->setConnectionToProcess(name);
    m_connectionValidated = true;
}

bool QK_GSS_UpdatePage::processBackConnection()
{
    if (m_connectionValidated || !m_pageGameScreen)
        return false;
    QK_GM_FlowNode* node = m_pageGameScreen->getCurrentGMAttach().m_flowNode;
    if (!node || !node->hasBackConnection())
    {
        m_pageGameScreen->m_setAsBackConnection = 0;
        return false;
    }
    QK_GM_FlowNode* destination = node->getBackConnection()->m_node;
    // The back action is swallowed while its destination is not ready: nothing is validated, the
    // page stays, and a later press can try again.
    if (destination && !destination->isReady())
        return true;
    // Stays null unless the destination is a screen node holding a page screen; the step back goes
    // ahead either way.
    Actor* destinationPage = nullptr;
    if (const QK_GM_FlowNodeScreen* screenNode = dynamic_cast<const QK_GM_FlowNodeScreen*>(destination))
        if (const QK_GS_Page* page = dynamic_cast<const QK_GS_Page*>(screenNode->m_screen))
            destinationPage = page->getRelatedPage();
    // Both the page being left and the one returned to are marked as moving backward.
    if (m_pageComponent)
        m_pageComponent->m_flowConfig = QK_UIPage::FlowConfig_Backward;
    if (QK_UIPage* other = destinationPage ? destinationPage->GetComponent<QK_UIPage>() : nullptr)
        other->m_flowConfig = QK_UIPage::FlowConfig_Backward;
    m_pageGameScreen->m_isBackToProcess = 1;
    m_inputReturnValue = EGSState_ReturnSuccess;
    m_connectionValidated = true;
    return true;
}

void QK_GSS_UpdatePage::receiveInput(const QK_PlayerId& player, PadType /*padType*/, f32 /*value*/,
                                     const StringID& action)
{
    if (!m_pageComponent || m_pageComponent->m_blockInputs)
        return;
    // On a skippable page every action counts as back; elsewhere only the menu's back action does.
    if (action.getId() != MENU_BACK_ACTION && !m_skipablePage)
        return;
    // m_updateTime starts from zero in init(), so input in the page's first BACK_DELAY of updates
    // is ignored, as is that of players other than PLAYER_0.
    if (m_updateTime < BACK_DELAY || player != PLAYER_0)
        return;
    goBack();
}

void QK_GSS_UpdatePage::goBack()
{
    // "previous" is the fallback for a node without a back connection. processConnection() asks
    // processBackConnection() once more, gets false again, and so stores the name.
    if (!processBackConnection() && m_gameScreen && m_gameScreen->connectionExists("previous") &&
        m_gameScreen->isConnectionReady("previous", 0))
        processConnection(String8("previous"), true);
}

bool QK_GSS_UpdatePage::isBackReady() const
{
    const QK_GM_FlowNode* node = m_gameScreen ? m_gameScreen->getCurrentGMAttach().m_flowNode : nullptr;
    // No screen counts as ready, while a screen without a flow node does not.
    if (!m_gameScreen)
        return true;
    return node && node->isBackConnectionReady();
}

void QK_GSS_UpdatePage::checkForBackButtonActivation()
{
    // Only ever switches the button on; when back is not ready the button is left as it was.
    if (isBackReady() && m_pageComponent)
        m_pageComponent->activateBackButton(1);
}

void QK_GSS_UpdatePage::onPauseSwitch(int paused)
{
    if (m_pageComponent)
        m_pageComponent->onPauseSwitch(paused);
}

} // namespace QAN
