/*
 * Connects a flow node to a game screen: requests from the owner module are forwarded to the
 * screen, and the screen's status is read together with the owner's to give the node's. A node
 * without a screen stays in the graph but fails validation and preparation and reads NA. The
 * result of update matters to the owner, which stays Active only while some node reports work.
 */
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "core/Log.h"
#include "core/memory/Memory.h"

namespace QAN
{

QK_GM_FlowNodeScreen::QK_GM_FlowNodeScreen(const char* name, QK_GameModule* owner, QK_GameScreen* screen)
    : QK_GM_FlowNode(name, owner), m_screen(screen)
{
    // The base constructor has already run, so the connection list exists when the screen adds its
    // names to it.
    if (m_screen)
        m_screen->createFlowConnections(this);
}

QK_GM_FlowNodeScreen::~QK_GM_FlowNodeScreen()
{
    // The qualified call names the version that runs, since virtual dispatch in a destructor goes
    // no further than this class. After an earlier clear, a screen that is not persistent is
    // already gone and is not deleted again.
    QK_GM_FlowNodeScreen::clear();
}

bool QK_GM_FlowNodeScreen::validate()
{
    return m_screen && m_screen->checkFlowConnections(this);
}

bool QK_GM_FlowNodeScreen::init()
{
    if (m_screen && !m_screen->m_persistent)
        m_screen->init();
    return true;
}

bool QK_GM_FlowNodeScreen::prepare()
{
    // Owner and node go along with the request; getStatus and processEvent later compare the
    // screen's attachment with them.
    return m_screen && m_screen->prepare(m_owner, this);
}

bool QK_GM_FlowNodeScreen::activate(int on, QK_GM_FlowNode* from)
{
    // Unlike a module node, this one forwards switching off as well.
    if (m_screen)
        m_screen->activate(on);
    if (on)
        QAN_LOG_VERBOSE("flow: screen %s activated", m_name.cStr());
    return QK_GM_FlowNode::activate(on, from);
}

int QK_GM_FlowNodeScreen::update(f32 dt)
{
    if (!m_screen || !m_screen->needUpdate())
        return 0;
    m_screen->update(dt);
    return 1;
}

bool QK_GM_FlowNodeScreen::unprepare(int propagate)
{
    if (m_screen)
        m_screen->unprepare(m_owner, this);
    return QK_GM_FlowNode::unprepare(propagate);
}

bool QK_GM_FlowNodeScreen::terminate()
{
    // Persistent screens are terminated here too, unlike in init and clear.
    if (m_screen)
        m_screen->terminate();
    return true;
}

EFlowNodeStatus QK_GM_FlowNodeScreen::getStatus() const
{
    if (!m_owner || !m_screen)
        return EFlowNodeStatus_NA;
    const EGMStatus module = m_owner->getStatus();
    const EGSStatus screen = m_screen->getStatus();
    const bool attached = m_screen->getCurrentGMAttach().m_gameModule == m_owner;
    // What a screen prepared for another module reads as.
    EFlowNodeStatus foreign = EFlowNodeStatus_NA;
    // Each value is the one the owner's update waits for in that state. A shared screen prepared
    // elsewhere reads InitReady while this owner unprepares and PrepareReady while it prepares, so
    // it does not block either step.
    if (module == EGMStatus_Init || module == EGMStatus_Unprepare)
        foreign = EFlowNodeStatus_InitReady;
    else if (module == EGMStatus_Prepare)
        foreign = EFlowNodeStatus_PrepareReady;

    switch (screen)
    {
        case EGSStatus_Init:
            return EFlowNodeStatus_Init;
        case EGSStatus_InitReady:
            return EFlowNodeStatus_InitReady;
        case EGSStatus_Prepare:
            if (!attached)
                return foreign;
            // The owner's own progress limits what is reported: an attached screen in Prepare
            // reads NA while the owner is still in Init (1), and Prepare from InitReady (2) on.
            return module < EGMStatus_InitReady ? EFlowNodeStatus_NA : EFlowNodeStatus_Prepare;
        case EGSStatus_PrepareReady:
            if (!attached)
                return foreign;
            return module < EGMStatus_Prepare ? EFlowNodeStatus_NA : EFlowNodeStatus_PrepareReady;
        case EGSStatus_Enter:
        case EGSStatus_Active:
        case EGSStatus_Leave:
            return module < EGMStatus_PrepareReady ? EFlowNodeStatus_NA : EFlowNodeStatus_Active;
        case EGSStatus_Unprepare:
            return EFlowNodeStatus_Unprepare;
        case EGSStatus_None:
        case EGSStatus_Specific:
        case EGSStatus_Max:
            return EFlowNodeStatus_NA;
        default:
            // The custom sub-phases of entering, being active and leaving.
            if (screen < EGSStatus_Unprepare)
                return module >= EGMStatus_PrepareReady ? EFlowNodeStatus_Active : EFlowNodeStatus_NA;
            return EFlowNodeStatus_NA;
    }
}

bool QK_GM_FlowNodeScreen::isReadyForPrepare() const
{
    return m_screen && m_screen->isReadyForPrepare();
}

bool QK_GM_FlowNodeScreen::isReady() const
{
    // The screen is asked directly, so neither its attachment nor the owner's status counts here
    // as it does in getStatus.
    return m_owner && m_screen && m_screen->isReady();
}

bool QK_GM_FlowNodeScreen::isActive() const
{
    // Counting transitions keeps the owner's update from activating a screen again while it is
    // still entering or leaving.
    return m_owner && m_screen && (m_screen->isActive() || m_screen->isTransiting());
}

void QK_GM_FlowNodeScreen::clear()
{
    if (m_screen && !m_screen->m_persistent)
    {
        // The screen is shut down before it is deleted, and the null pointer makes a second clear
        // skip this block.
        m_screen->terminate();
        m_screen->destroy();
        deleteCategory(m_screen);
        m_screen = nullptr;
    }
    QK_GM_FlowNode::clear();
}

int QK_GM_FlowNodeScreen::processEvent(Event* event)
{
    if (!m_screen)
        return 0;
    // The answer is 1 whenever there is a screen, even if the event was held back because another
    // node has it.
    const QK_GM_FlowNode* attachedNode = m_screen->getCurrentGMAttach().m_flowNode;
    if (!attachedNode || attachedNode == this)
        m_screen->processEvent(event);
    return 1;
}

int QK_GM_FlowNodeScreen::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    if (!m_screen || !isReady())
        return 0;
    m_screen->receiveInput(player, padType, value, action);
    return 1;
}

bool QK_GM_FlowNodeScreen::canDisplayTRCMessages() const
{
    return !m_screen || m_screen->canDisplayTRCMessages();
}

} // namespace QAN
