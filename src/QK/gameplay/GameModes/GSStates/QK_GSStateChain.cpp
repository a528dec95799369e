/*
 * Runs a list of states one after another, with m_status and m_currentState as the only record of
 * progress. States are added while the chain is None; start then inits one of them, process runs
 * it and on success hands over to the next, and stop cancels what is left. The destructor stops
 * the chain before it deletes the states.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSStateChain.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "core/memory/Memory.h"

namespace QAN
{

QK_GSStateChain::QK_GSStateChain(const char* name, QK_GameScreen* screen) : m_gameScreen(screen), m_name(name) {}

QK_GSStateChain::~QK_GSStateChain()
{
    stop();
    clearStates();
}

bool QK_GSStateChain::addState(QK_GSState* state)
{
    if (!state || m_status != EGSStateChain_Status_None)
        return false;
    push_back(state);
    // States reach their screen through this pointer, which is still null while they are being
    // constructed.
    state->m_gameScreen = m_gameScreen;
    return true;
}

void QK_GSStateChain::setStartingStatus(EGSStatus status, int exclusive)
{
    m_startingGSStatus = status;
    m_statusExclusive = exclusive;
}

void QK_GSStateChain::start(u32 index)
{
    if (index >= size())
        return;
    m_status = EGSStateChain_Status_Running;
    m_currentState = s32(index);
    QK_GSState* state = (*this)[index];
    if (state->init() == EGSState_ReturnSuccess)
        state->m_status = GSStateStatus_Running;
}

int QK_GSStateChain::process(f32 dt)
{
    QK_GSState* state = getCurrentState();
    if (!state)
        return 0;
    const EGSState_ReturnValue result = state->process(dt);
    // The state stays current after NA or Failure, so the next call processes it again.
    if (result == EGSState_ReturnNA || result == EGSState_ReturnFailure)
        return 0;
    // The state's own process may have stopped the chain, and its success must then not move the
    // index.
    if (result != EGSState_ReturnSuccess || !isRunning())
        return 1;

    // The index moves on before terminate runs. When the first of three states finishes, a stop
    // called from its terminate therefore begins at index 1 and does not cancel the finished state
    // again.
    const s32 finished = m_currentState;
    if (finished < s32(size()) - 1)
        m_currentState = finished + 1;
    else if (m_looping)
        m_currentState = 0;
    else
    {
        // The chain is already None when its last state terminates, so a stop called from there
        // returns at once.
        m_currentState = -1;
        m_status = EGSStateChain_Status_None;
    }
    if (state->terminate() == EGSState_ReturnSuccess)
        state->m_status = GSStateStatus_Stopped;
    // The finished state's terminate may have stopped or restarted the chain
    // (a status change); only a chain still running moves on.
    if (QK_GSState* next = getCurrentState())
        if (next->init() == EGSState_ReturnSuccess)
            next->m_status = GSStateStatus_Running;
    return 1;
}

void QK_GSStateChain::stop()
{
    if (m_status == EGSStateChain_Status_None)
        return;
    const u32 count = size();
    u32 index = m_currentState < 0 ? count : u32(m_currentState);
    for (; index < count; ++index)
    {
        QK_GSState* state = (*this)[index];
        // A state that was still waiting its turn is inited first, so that the terminate reached
        // through cancel follows an init. Stopped at index 1 of three, the chain cancels state 1,
        // then inits and cancels state 2.
        if (state->m_status == GSStateStatus_Stopped)
            state->init();
        state->cancel();
        state->m_status = GSStateStatus_Stopped;
    }
    m_status = EGSStateChain_Status_None;
    m_currentState = s32(count);
}

QK_GSState* QK_GSStateChain::getCurrentState() const
{
    if (!isRunning() || m_currentState < 0 || u32(m_currentState) >= size())
        return nullptr;
    return (*this)[u32(m_currentState)];
}

void QK_GSStateChain::clearStates()
{
    for (QK_GSState* state : *this)
    {
        state->destroy();
        deleteCategory(state);
    }
    clear();
}

} // namespace QAN
