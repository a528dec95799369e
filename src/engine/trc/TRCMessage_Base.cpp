/*
 * Carries a system message box from creation to its close. start() runs the pre-start check, turns
 * down a box already on display and stamps the frame; update() then asks the adapter for a
 * validated and a backed item and hands each valid one to a virtual handler, which here only
 * records the answer. Closing goes through close(), where m_isAlive lets the work happen once, so
 * kill() and killWithCallback() have no effect on a closed box.
 */
#include "engine/trc/TRCMessage_Base.h"

#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/singleton/Singletons.h"
#include "engine/trc/TRCLocalisation_Detail.h"
#include "engine/trc/TRCTask.h"

namespace QAN
{

TRCMessage_Base::TRCMessage_Base() = default;

TRCMessage_Base::TRCMessage_Base(const StringID& baseName, ErrorContext context, s32 errorCode)
    : m_errorCode(errorCode), m_baseName(baseName), m_ErrorContext(context)
{
}

TRCMessage_Base::~TRCMessage_Base()
{
    // close() detaches the raiser, so one still held here is deleted without having been told of a
    // close.
    deleteCategory(m_pTaskCaller);
    m_pTaskCaller = nullptr;
}

QAN_IMPLEMENT_CREATION(TRCMessage_Base, mId_System)

u32 TRCMessage_Base::currentFrame()
{
    return Singletons::get()->m_currentFrame;
}

void TRCMessage_Base::insertTextValue(const String8& name, const String8& value)
{
    // Markers are filled in the texts held at this moment, so the texts must be set first: a later
    // forceTexts() replaces them, filled markers included.
    LocalisationManager::insertTextValue(m_message, name, value);
    LocalisationManager::insertTextValue(m_title, name, value);
}

void TRCMessage_Base::insertTextValue(const String8& name, s32 value)
{
    LocalisationManager::insertTextValue(m_message, name, value);
    LocalisationManager::insertTextValue(m_title, name, value);
}

void TRCMessage_Base::update(f64)
{
    const TRCManagerAdapter* adapter = TRCManagerAdapter::getptr();
    if (!adapter)
        return;
    const StringID validated = adapter->getValidateItemId(this);
    if (validated.isValid())
        onValidate(validated);
    // A box the validation closed takes no further answer.
    if (!m_isAlive)
        return;
    const StringID backed = adapter->getBackItemId(this);
    if (backed.isValid())
        onBack(backed);
}

bool TRCMessage_Base::checkStartCallback()
{
    if (m_preStartCallback && m_preStartCallback(this, m_pParamsPreStart) == 0)
    {
        // A refusal is final: the box is closed before start() could mark it as shown, and its
        // listeners still hear of it.
        killWithCallback();
        return false;
    }
    return true;
}

bool TRCMessage_Base::start()
{
    if (!checkStartCallback())
        return false;
    const TRCManagerAdapter* adapter = TRCManagerAdapter::getptr();
    if (adapter && adapter->isDisplayingMessage(this))
        return false;
    // Derived boxes compare this stamp with the running frame to hold back a press that comes too
    // early.
    m_frameDisplayed = currentFrame();
    m_isWaiting = 0;
    return true;
}

void TRCMessage_Base::buildFromLocalisationDetail(const TRCLocalisation_Detail* entry, u32 allowedPlayer)
{
    if (entry)
    {
        // This also clears m_useLocBase, as for texts forced by hand.
        forceTexts(entry->getTitle(), entry->getMessage());
        m_defaultButton = entry->m_defaultButton;
    }
    m_allowedPlayer = allowedPlayer;
}

void TRCMessage_Base::buildMessage()
{
    if (TRCManagerAdapter* adapter = TRCManagerAdapter::getptr())
    {
        adapter->buildMessageField(m_baseName, m_message, 0);
        adapter->buildTitleField(m_baseName, m_title, 0);
    }
}

void TRCMessage_Base::buildButton(const String8& caption, ButtonType type) const
{
    if (caption.isEmpty())
        return;
    if (TRCManagerAdapter* adapter = TRCManagerAdapter::getptr())
        adapter->buildButtonField(m_baseName, caption, type);
}

void TRCMessage_Base::onValidate(const StringID& item)
{
    const TRCManagerAdapter* adapter = TRCManagerAdapter::getptr();
    // Without an adapter, or for an item that is neither button, the result is Answer_NoButton.
    // That counts as an answer, so close() keeps it instead of setting Answer_InvalidButton.
    if (adapter && item == adapter->getButtonIDFromButtonType(TwoButtons_Right))
        m_answer = Answer_RightButton;
    else if (adapter && item == adapter->getButtonIDFromButtonType(TwoButtons_Left))
        m_answer = Answer_LeftButton;
    else
        m_answer = Answer_NoButton;
}

void TRCMessage_Base::onBack(const StringID&)
{
    m_answer = Answer_Back;
}

bool TRCMessage_Base::close()
{
    if (!m_isAlive)
        return false;
    if (m_answer == Answer_None)
        m_answer = Answer_InvalidButton;
    // Cleared before the task is told, so a close attempted from onMessageClosed() returns false
    // at once.
    m_isAlive = 0;
    if (TRCTask* task = m_pTaskCaller)
    {
        // The task is woken and told, then let go: nothing waits any more.
        task->_isSleeping = 0;
        task->_isDisable = 0;
        // Detached before the task is deleted, so the destructor cannot delete it a second time.
        m_pTaskCaller = nullptr;
        task->onMessageClosed(this);
        deleteCategory(task);
    }
    return true;
}

void TRCMessage_Base::kill()
{
    close();
}

void TRCMessage_Base::killWithCallback()
{
    if (close())
        callOnCloseCallback(StringID::Invalid);
}

void TRCMessage_Base::callOnCloseCallback(const StringID& item)
{
    // The box is passed on to the listeners after its own callback, so that callback must not
    // destroy it.
    if (m_onCloseCallback)
        m_onCloseCallback(item, this, m_pParamsOnClose);
    if (TRCManagerAdapter* adapter = TRCManagerAdapter::getptr())
        adapter->notifyCloseListeners(item, this);
}

void TRCMessage_Base::forceTexts(const String8& title, const String8& message)
{
    m_title = title;
    m_message = message;
    m_useLocBase = 0;
}

void TRCMessage_Base::forceTitle(const String8& title)
{
    m_title = title;
    m_useLocBase = 0;
}

void TRCMessage_Base::setOnCloseCallback(OnCloseCallback callback, void* parameter)
{
    m_onCloseCallback = callback;
    m_pParamsOnClose = parameter;
}

void TRCMessage_Base::setPreStartCallback(PreStartCallback callback, void* parameter)
{
    m_preStartCallback = callback;
    m_pParamsPreStart = parameter;
}

} // namespace QAN
