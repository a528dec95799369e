/*
 * Drives a screen as one status plus a list of named state chains that start and stop as the
 * status changes. init creates the scene batches, then the chains, then sets Init; a flow node
 * attaches through prepare, and activate and unprepare move the status from there. In a frame,
 * update handles loading, a waiting attach and pauses before it processes the chains, while events
 * and input go to the chains' current states. Scenes the conductor still reads outlive the screen
 * in a shared list that later updates empty. The connection calls pass to the attached flow node.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "core/Log.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackManager.h"

#include <algorithm>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameScreen, mId_GameplayMisc)

namespace QK_GameScreenImpl
{

// Batches of destroyed screens whose scenes the conductor still read.
vector<QK_ScenesBatch*>& deferredBatches()
{
    // One list shared by all screens, so a batch can wait here after the screen that owned it is
    // gone.
    static vector<QK_ScenesBatch*> s_batches;
    return s_batches;
}

} // namespace QK_GameScreenImpl

QK_GameScreen::~QK_GameScreen()
{
    // Called from a destructor, this reaches the QK_GameScreen version even for a derived screen;
    // what a derived class holds must be released by its own code.
    destroy();
}

// ---------------------------------------------------------------- life cycle

void QK_GameScreen::init()
{
    // The order is needed: load states are built around existing batches, and changeStatus can
    // only start chains that are already in the list.
    createSceneBatches();
    setupStateChains();
    changeStatus(EGSStatus_Init);
}

void QK_GameScreen::destroy()
{
    // Chains go before batches, because load states are built with a pointer to their batch.
    clearStateChains();
    m_currentGMAttach.clear();
    m_pendingGMAttach.clear();
    waitUnusedbyConductor();
    deleteSceneBatches();
}

void QK_GameScreen::setupStateChains()
{
    // addStateChain hands back a chain that already exists, so without this a second setup would
    // add its states behind the old ones.
    clearStateChains();
    struct Binding
    {
        const char* m_name;
        EGSStatus m_status;
        int m_exclusive;
    };
    // The last value is the exclusive flag. Enter, ActiveMainLoop and Leave are stopped when the
    // status moves elsewhere; Init, Prepare and Unprepare may run on.
    static constexpr Binding bindings[] = {
        {"Init", EGSStatus_Init, 0},     {"Prepare", EGSStatus_Prepare, 0}, {"Enter", EGSStatus_Enter, 1},
        {"ActiveMainLoop", EGSStatus_Active, 1}, {"Leave", EGSStatus_Leave, 1}, {"Unprepare", EGSStatus_Unprepare, 0},
    };
    for (const Binding& binding : bindings)
        if (QK_GSStateChain* chain = addStateChain(binding.m_name))
            chain->setStartingStatus(binding.m_status, binding.m_exclusive);
}

void QK_GameScreen::changeStatus(EGSStatus status)
{
    // Setting the same status again does nothing, so a chain that has finished is not started anew
    // by a repeated call.
    if (status == m_status)
        return;
    m_status = status;
    // Read again for every chain: a chain's first init may move the status on.
    for (u32 i = 0; i < m_statesChains.size(); ++i)
    {
        QK_GSStateChain* chain = m_statesChains[i];
        if (m_status == chain->m_startingGSStatus)
        {
            // A non-exclusive chain may still be running from an earlier visit to this status; it
            // continues instead of starting over. Going from Enter to Active, by contrast, stops
            // the Enter chain and starts ActiveMainLoop.
            if (!chain->isRunning())
                chain->start(0);
        }
        else if (chain->m_statusExclusive && chain->isRunning())
        {
            chain->stop();
        }
    }
}

bool QK_GameScreen::prepare(QK_GameModule* module, QK_GM_FlowNode* node)
{
    if (m_status != EGSStatus_InitReady)
    {
        // Too early to attach, so the request is kept and update takes it up on InitReady. There
        // is a single slot: a later request replaces the waiting one. False here means postponed,
        // not refused.
        m_pendingGMAttach.m_gameModule = module;
        m_pendingGMAttach.m_flowNode = node;
        return false;
    }
    m_currentGMAttach.m_gameModule = module;
    m_currentGMAttach.m_flowNode = node;
    changeStatus(EGSStatus_Prepare);
    return true;
}

void QK_GameScreen::activate(int on)
{
    if (!on && m_status == EGSStatus_PrepareReady)
    {
        changeStatus(EGSStatus_Unprepare);
        return;
    }
    const bool running = isActive() || isTransiting();
    if ((on != 0) == running)
        return;
    if (on)
    {
        // The batches are switched on before the status changes, so the first Enter state finds
        // them already activated. Screens that clear this flag leave it to their states.
        if (m_activateScenesWithScreen)
            activateScenesBatches(1, 0);
        changeStatus(EGSStatus_Enter);
    }
    else
    {
        changeStatus(EGSStatus_Leave);
    }
}

bool QK_GameScreen::unprepare(QK_GameModule* module, QK_GM_FlowNode* node)
{
    // Already unprepared, or on the way there, counts as success whoever asks.
    if (m_status == EGSStatus_InitReady || m_status == EGSStatus_Unprepare)
        return true;
    // Only the module and node the screen is attached to may unprepare it, so a late call from a
    // previous owner cannot take it away from the present one.
    if (m_status < EGSStatus_Prepare || module != m_currentGMAttach.m_gameModule ||
        node != m_currentGMAttach.m_flowNode)
        return false;
    if (isActive())
    {
        // An active screen has to leave first. True therefore means the request was accepted, not
        // that the screen is already unprepared.
        activate(0);
    }
    else
    {
        activateScenesBatches(0, 0);
        changeStatus(EGSStatus_Unprepare);
    }
    return true;
}

void QK_GameScreen::terminate()
{
    if (m_status == EGSStatus_InitReady)
        return;
    for (QK_GSStateChain* chain : m_statesChains)
        chain->stop();
    m_currentGMAttach.clear();
    // Assigned directly instead of through changeStatus: the chains have just been stopped, and
    // neither Leave nor Unprepare is to run.
    m_status = EGSStatus_InitReady;
}

// ---------------------------------------------------------------- frame

void QK_GameScreen::update(f32 dt)
{
    // The batches released here may come from any destroyed screen, so whichever screen updates
    // next cleans up.
    releaseDeferredBatches(false);
    updateLoadingStatus();
    if (!m_pendingGMAttach.isCleared() && m_status == EGSStatus_InitReady)
    {
        const GameModuleAttach pending = m_pendingGMAttach;
        // Emptied before prepare, which uses the same slot for requests it has to postpone.
        m_pendingGMAttach.clear();
        prepare(pending.m_gameModule, pending.m_flowNode);
        return;
    }
    updatePauseStatus();
    // An active screen stands still while paused and on frames without time;
    // one that is preparing, entering or leaving keeps going.
    if (isActive() && (m_paused || !(dt > 0.0f)))
        return;
    if (m_reorderChains)
    {
        // Sorting waits for this point because setChainPriority may be called by a state while the
        // loop below walks the list.
        reorderStateChains();
        m_reorderChains = 0;
    }
    // Indexed, with the size read again on each round, so a state that adds a chain does not
    // invalidate the loop.
    for (u32 i = 0; i < m_statesChains.size(); ++i)
        m_statesChains[i]->process(dt);
}

void QK_GameScreen::updateLoadingStatus()
{
    for (u32 b = 0; b < m_sceneBatches.size(); ++b)
    {
        QK_ScenesBatch* batch = m_sceneBatches[b];
        if (batch->checkLoadings() != EGSLoadingStatus_Loaded)
            continue;
        // The current state of each chain is told, with the batch passed along so a state can tell
        // its own load from another's.
        for (u32 c = 0; c < m_statesChains.size(); ++c)
            if (QK_GSState* state = m_statesChains[c]->getCurrentState())
                state->onLoadDone(batch);
    }
}

void QK_GameScreen::updatePauseStatus()
{
    const GameManager* manager = GameManager::s_instance;
    const GamePauseLevel level = manager ? manager->getCurrentPauseLevel() : GamePauseLevel_NONE;
    const bool above = s32(level) > s32(m_updateGamePauseLevel);
    // Acts only when the level crosses the screen's own, so the states hear of a change once and
    // not on each frame. A level equal to the screen's own does not pause it.
    if ((!m_paused && above) || (m_paused && !above))
    {
        m_paused = m_paused ? 0 : 1;
        forcePause(m_paused);
    }
}

void QK_GameScreen::forcePause(int paused)
{
    for (QK_GSStateChain* chain : m_statesChains)
        if (QK_GSState* state = chain->getCurrentState())
            state->onPauseSwitch(paused);
}

void QK_GameScreen::processEvent(Event* event)
{
    // Events are held back only from an active screen that is paused; one that is entering or
    // leaving still gets them. Input, below, is dropped in any status while paused.
    if (isActive() && m_paused)
        return;
    for (u32 i = 0; i < m_statesChains.size(); ++i)
        if (QK_GSState* state = m_statesChains[i]->getCurrentState())
            state->processEvent(event);
}

void QK_GameScreen::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    if (m_paused)
        return;
    for (u32 i = 0; i < m_statesChains.size(); ++i)
    {
        QK_GSState* state = m_statesChains[i]->getCurrentState();
        // Input needs a running state, whereas events reach the current state whatever its own
        // status.
        if (state && state->m_status == GSStateStatus_Running)
            state->receiveInput(player, padType, value, action);
    }
}

// ---------------------------------------------------------------- chains

QK_GSStateChain* QK_GameScreen::addStateChain(const char* name)
{
    // Chain names are unique: asking for a known name returns that chain with the states it
    // already has.
    if (QK_GSStateChain* existing = getStatesChain(String8(name)))
        return existing;
    QK_GSStateChain* chain = new (MemoryId::mId_GameplayMisc) QK_GSStateChain(name, this);
    if (chain)
        m_statesChains.push_back(chain);
    return chain;
}

QK_GSStateChain* QK_GameScreen::getStatesChain(const String8& name) const
{
    for (QK_GSStateChain* chain : m_statesChains)
        if (chain->m_name == name)
            return chain;
    return nullptr;
}

bool QK_GameScreen::addStateToChain(const char* name, QK_GSState* state)
{
    QK_GSStateChain* chain = getStatesChain(String8(name));
    return chain && chain->addState(state);
}

void QK_GameScreen::setChainStartingStatus(const char* name, EGSStatus status, int exclusive)
{
    if (QK_GSStateChain* chain = getStatesChain(String8(name)))
        chain->setStartingStatus(status, exclusive);
}

void QK_GameScreen::setChainPriority(const char* name, EGSStateChain_Priority priority, int reorder)
{
    if (QK_GSStateChain* chain = getStatesChain(String8(name)))
    {
        chain->m_priority = priority;
        m_reorderChains = reorder;
    }
}

void QK_GameScreen::clearStateChains()
{
    for (QK_GSStateChain* chain : m_statesChains)
        deleteCategory(chain);
    m_statesChains.clear();
}

void QK_GameScreen::reorderStateChains()
{
    // Lower priority values are processed first. The sort is stable, so chains of equal priority
    // keep the order they were created in.
    std::stable_sort(m_statesChains.begin(), m_statesChains.end(),
                     [](const QK_GSStateChain* a, const QK_GSStateChain* b) { return a->m_priority < b->m_priority; });
}

// ---------------------------------------------------------------- batches

World* QK_GameScreen::getWorld()
{
    return m_sceneBatches.size() != 0 ? m_sceneBatches[0]->m_world : nullptr;
}

void QK_GameScreen::activateScenesBatches(int activate, int all)
{
    // A batch is switched only from the opposite status: Loaded when activating, Activated when
    // deactivating. One that is still loading is therefore passed over, and `all` includes those
    // without m_autoActivate.
    const ESceneBatchStatus wanted = activate ? EGSLoadingStatus_Loaded : EGSLoadingStatus_Activated;
    for (QK_ScenesBatch* batch : m_sceneBatches)
        if (batch->m_status == wanted && (all || batch->m_autoActivate))
            batch->activate(activate);
}

bool QK_GameScreen::isHostingActor(const Actor* actor) const
{
    for (const QK_ScenesBatch* batch : m_sceneBatches)
        if (batch->isHostingActor(actor))
            return true;
    return false;
}

bool QK_GameScreen::areResourcesReady() const
{
    bool ready = true;
    for (QK_ScenesBatch* batch : m_sceneBatches)
        ready = batch->updateResourceLoadings() && ready;
    return ready;
}

bool QK_GameScreen::isUsedByConductor() const
{
    for (const QK_ScenesBatch* batch : m_sceneBatches)
        if (batch->isUsedByConductor())
            return true;
    return false;
}

bool QK_GameScreen::waitUnusedbyConductor()
{
    // Blocks the caller and runs video, music tracks and conductor by hand with no time passing,
    // giving the conductor a chance to let go of the scenes. The round limit keeps a conductor
    // that holds on from hanging the game.
    for (u32 round = 0; round < CONDUCTOR_WAIT_ROUNDS && isUsedByConductor(); ++round)
    {
        if (VexoAdapter* video = VexoAdapter::getptr())
            video->update(0.0f);
        if (SoundManager* sound = Singletons::get()->m_SoundManager)
            if (MusicTrackManager* tracks = sound->getMusicTrackManager())
                tracks->update(0.0f);
        if (Conductor* conductor = Conductor::getptr())
            conductor->update();
    }
    // Asked again because the loop may also have ended at the round limit. After a false result,
    // deleteSceneBatches defers the batches still in use.
    if (!isUsedByConductor())
        return true;
    for (const QK_ScenesBatch* batch : m_sceneBatches)
        if (batch->isUsedByConductor())
            QAN_LOG_WARNING("QK_GameScreen: the conductor still holds the scenes of batch '%s' after %u rounds",
                            batch->m_name.cStr(), CONDUCTOR_WAIT_ROUNDS);
    return false;
}

bool QK_GameScreen::resumeConductor(MusicScoreType type)
{
    // The unsigned cast lets one comparison catch negative values too: -1 becomes 4294967295, well
    // above the count.
    if (u32(type) >= u32(MusicScoreType_Count))
        return false;
    Conductor* conductor = Conductor::getptr();
    if (!conductor)
        return false;
    // Resumes only what is ready and not yet playing. The return value is the state afterwards, so
    // it is also true for a score that was playing already.
    if (conductor->isReady(type) && !conductor->isPlaying(type))
        conductor->resume(type);
    return conductor->isPlaying(type);
}

void QK_GameScreen::deleteSceneBatches()
{
    for (QK_ScenesBatch* batch : m_sceneBatches)
    {
        // Unloading what the conductor still reads would pull the scenes
        // from under it: such a batch waits for a later frame.
        if (batch->isUsedByConductor())
            QK_GameScreenImpl::deferredBatches().push_back(batch);
        else
            deleteCategory(batch);
    }
    m_sceneBatches.clear();
}

u32 QK_GameScreen::releaseDeferredBatches(bool force)
{
    vector<QK_ScenesBatch*>& batches = QK_GameScreenImpl::deferredBatches();
    for (u32 i = 0; i < batches.size();)
    {
        // With force, batches are deleted even if the conductor still reads them, so the caller
        // must know that it no longer runs.
        if (force || !batches[i]->isUsedByConductor())
        {
            deleteCategory(batches[i]);
            // The index stays put, since removal brings another batch into slot i. Advancing here
            // would skip that one.
            batches.removeAt(i);
        }
        else
        {
            ++i;
        }
    }
    if (batches.size() == 0)
        batches.free();
    return batches.size();
}

// ---------------------------------------------------------------- connections

void QK_GameScreen::createFlowConnections(QK_GM_FlowNode* node)
{
    if (!node)
        return;
    node->clearConnections();
    node->addConnection(StringID("previous"));
    node->addConnection(StringID("next"));
}

bool QK_GameScreen::checkFlowConnections(QK_GM_FlowNode* node)
{
    if (!node)
        return false;
    const u32 count = node->getConnectionCount();
    for (u32 i = 0; i < count; ++i)
    {
        const QK_GM_FlowNode* target = node->getConnectionAt(i).m_node;
        // An unconnected entry is allowed and takes no part in the comparison. With "previous"
        // empty and "next" leading to A the node passes; with both leading to A, or either leading
        // back to the node itself, it fails.
        if (!target)
            continue;
        if (target == node)
            return false;
        for (u32 j = i + 1; j < count; ++j)
            if (node->getConnectionAt(j).m_node == target)
                return false;
    }
    return true;
}

bool QK_GameScreen::connectionExists(const char* name) const
{
    const QK_GM_FlowNode* node = m_currentGMAttach.m_flowNode;
    if (!node)
        return false;
    const QK_GM_FlowConnection* connection = node->findConnection(StringID(name));
    // A connection that is declared but leads nowhere counts as not existing.
    return connection && connection->m_node;
}

bool QK_GameScreen::prepareConnection(const char* name)
{
    // With no node attached, as before the first prepare or after terminate, this and the other
    // connection calls answer false, and getConnectionStatus answers EFlowNodeStatus_NA.
    QK_GM_FlowNode* node = m_currentGMAttach.m_flowNode;
    return node && node->prepareConnection(StringID(name));
}

bool QK_GameScreen::unprepareConnection(const char* name)
{
    QK_GM_FlowNode* node = m_currentGMAttach.m_flowNode;
    return node && node->unprepareConnection(StringID(name));
}

EFlowNodeStatus QK_GameScreen::getConnectionStatus(const char* name) const
{
    const QK_GM_FlowNode* node = m_currentGMAttach.m_flowNode;
    return node ? node->getConnectionStatus(StringID(name)) : EFlowNodeStatus_NA;
}

bool QK_GameScreen::activateConnection(const char* name, int activate, QK_GM_FlowNode* from)
{
    QK_GM_FlowNode* node = m_currentGMAttach.m_flowNode;
    return node && node->activateConnection(StringID(name), activate, from);
}

bool QK_GameScreen::isConnectionReadyForPrepare(const char* name) const
{
    const QK_GM_FlowNode* node = m_currentGMAttach.m_flowNode;
    return node && node->isConnectionReadyForPrepare(StringID(name));
}

bool QK_GameScreen::isConnectionReady(const char* name, int prepare)
{
    QK_GM_FlowNode* node = m_currentGMAttach.m_flowNode;
    if (!node)
        return false;
    const StringID id(name);
    if (node->isConnectionReady(id))
        return true;
    // Meant to be polled: the call that starts the preparation still answers false, and a later
    // one answers true once the node reports the connection ready. With prepare at 0 it only asks.
    if (prepare && node->isConnectionReadyForPrepare(id))
        node->prepareConnection(id);
    return false;
}

bool QK_GameScreen::isConnectionActive(const char* name) const
{
    const QK_GM_FlowNode* node = m_currentGMAttach.m_flowNode;
    return node && node->isConnectionActive(StringID(name));
}

} // namespace QAN
