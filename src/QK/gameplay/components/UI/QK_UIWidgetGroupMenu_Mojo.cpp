/*
 * Keeps a displayed amount that trails the wallet held by the mojo manager. show resets the
 * counter to the amount at the last song start; Update then raises it point by point while
 * m_startAnim is set, and afterwards runs the automatic close if one was asked for. Hiding is a
 * request: show sets m_stopDisplay, and Update calls stopDisplay until the blocking animations
 * have ended. The widget registers with the module manager on load and unregisters when its
 * destruction starts.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Mojo.h"

#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Mojo, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Mojo_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Mojo)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Mojo_Template)

const char* const QK_UIWidgetGroupMenu_Mojo::MOJO_LABEL_TXT_FLAG = "UI_TXT_MOJO";
const char* const QK_UIWidgetGroupMenu_Mojo::MOJO_LABEL_BONUS_FLAG = "UI_TXT_MOJO_BONUS";

namespace QK_UIWidgetGroupMenu_MojoImpl
{

// Without a manager the wallet reads as 0, so the callers need no null check of their own.
int walletAmount()
{
    const QK_MojoManager* mojo = QK_MojoManager::getptr();
    return mojo ? int(mojo->getCurrentMojoAmount()) : 0;
}

int songStartAmount()
{
    const QK_MojoManager* mojo = QK_MojoManager::getptr();
    return mojo ? int(mojo->getLastSongStartMojoAmount()) : 0;
}

// Only the running game has a module manager to register with; a tool
// previewing the widget's data does not.
bool registers()
{
    const Singletons* singletons = Singletons::get();
    const XMLConfig* config = singletons ? singletons->m_Config : nullptr;
    // A missing config counts as the running game. Callers use the manager pointer unchecked after
    // a true result, so its test has to stay here.
    return (!config || config->m_loadGame != 0) && QK_GameModulesManager::getptr();
}

} // namespace QK_UIWidgetGroupMenu_MojoImpl

void QK_UIWidgetGroupMenu_Mojo::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroup);
}

const char* QK_UIWidgetGroupMenu_Mojo::getAnimLabel(eMojoAnim anim)
{
    // Indexed by eMojoAnim, so the order must follow the enum.
    static const char* const s_labels[MojoAnim_Count] = {"RAISE_ON", "RAISE_OFF", "SPENDING", "NOT_ENOUGH_MOJO", "MOJO_BONUS"};
    return anim >= MojoAnim_GainOn && anim < MojoAnim_Count ? s_labels[anim] : "";
}

void QK_UIWidgetGroupMenu_Mojo::onFinalizeLoad()
{
    QK_UIWidgetGroup::onFinalizeLoad();
    if (QK_UIWidgetGroupMenu_MojoImpl::registers())
        QK_GameModulesManager::getptr()->registerMojoWidget(this);
}

void QK_UIWidgetGroupMenu_Mojo::onStartDestroy()
{
    QK_UIWidgetGroup::onStartDestroy();
    if (QK_UIWidgetGroupMenu_MojoImpl::registers())
        QK_GameModulesManager::getptr()->unregisterMojoWidget(this);
}

void QK_UIWidgetGroupMenu_Mojo::show(int show, int autoClose)
{
    // Only a real change of visibility acts: showing a displayed counter again does not restart
    // its count or change m_autoClose.
    if (show && !m_displayed)
    {
        m_startAnim = 0;
        m_timerAnim = 0.0f;
        m_timerWait = 0.0f;
        m_currentMojoAmount = 0;
        m_autoClose = autoClose;
        if (autoClose)
        {
            m_startAnim = 1;
            // The bonus is the whole gain since the song started: a wallet of 12 against 9 at the
            // start shows 3.
            updateLabel(String8(MOJO_LABEL_BONUS_FLAG),
                        QK_UIWidgetGroupMenu_MojoImpl::walletAmount() - QK_UIWidgetGroupMenu_MojoImpl::songStartAmount());
        }
        setEnable(true);
        playUITapeLabel(String8("ENABLE"), false);
        setInitialMojoAmount();
        m_displayed = 1;
        QAN_LOG_INFO("mojo counter: shown at %d", m_currentMojoAmount);
    }
    else if (!show && m_displayed)
    {
        // Closing during the raise animation swaps it for its ending, which stopDisplay then waits
        // for.
        if (animIsPlaying(MojoAnim_GainOn))
            playMojoAnim(MojoAnim_GainOff);
        m_stopDisplay = 1;
    }
}

void QK_UIWidgetGroupMenu_Mojo::setInitialMojoAmount()
{
    m_currentMojoAmount = QK_UIWidgetGroupMenu_MojoImpl::songStartAmount();
    updateLabel(String8(MOJO_LABEL_TXT_FLAG), m_currentMojoAmount);
}

void QK_UIWidgetGroupMenu_Mojo::setCurrentMojoAmount()
{
    const int wallet = QK_UIWidgetGroupMenu_MojoImpl::walletAmount();
    // Must run before m_currentMojoAmount is overwritten, as it needs the old amount: shown 10
    // with a wallet of 14 gives a bonus of 4. After spending there is no gain and the bonus label
    // keeps its text.
    if (wallet > m_currentMojoAmount)
        updateLabel(String8(MOJO_LABEL_BONUS_FLAG), wallet - m_currentMojoAmount);
    m_currentMojoAmount = wallet;
    updateLabel(String8(MOJO_LABEL_TXT_FLAG), m_currentMojoAmount);
    QAN_LOG_INFO("mojo counter: amount %d", m_currentMojoAmount);
}

void QK_UIWidgetGroupMenu_Mojo::addOneMojo()
{
    ++m_currentMojoAmount;
    updateLabel(String8(MOJO_LABEL_TXT_FLAG), m_currentMojoAmount);
}

void QK_UIWidgetGroupMenu_Mojo::increaseMojoValue()
{
    m_startAnim = 1;
    // Clearing the timer makes a full step pass before the next point.
    m_timerAnim = 0.0f;
}

void QK_UIWidgetGroupMenu_Mojo::decreaseMojoValue()
{
    playMojoAnim(MojoAnim_Lose);
    setCurrentMojoAmount();
}

void QK_UIWidgetGroupMenu_Mojo::playMojoAnim(eMojoAnim anim)
{
    if (anim >= MojoAnim_GainOn && anim < MojoAnim_Count)
        playUITapeLabel(String8(getAnimLabel(anim)), false);
}

bool QK_UIWidgetGroupMenu_Mojo::animIsPlaying(eMojoAnim anim) const
{
    return isPlayingUITapeLabel(String8(getAnimLabel(anim)));
}

bool QK_UIWidgetGroupMenu_Mojo::isMojoOver() const
{
    return m_currentMojoAmount == QK_UIWidgetGroupMenu_MojoImpl::walletAmount();
}

void QK_UIWidgetGroupMenu_Mojo::stopDisplay()
{
    // Leaves m_stopDisplay set, so Update tries again on its next call.
    if (animIsPlaying(MojoAnim_GainOn) || animIsPlaying(MojoAnim_GainOff) || animIsPlaying(MojoAnim_Bonus))
        return;
    setEnable(false);
    playUITapeLabel(String8("DISABLE"), false);
    m_displayed = 0;
    m_stopDisplay = 0;
    QAN_LOG_INFO("mojo counter: hidden at %d", m_currentMojoAmount);
}

void QK_UIWidgetGroupMenu_Mojo::Update(f32 dt)
{
    QK_UIWidgetGroup::Update(dt);
    if (!isEnabled())
        return;
    if (m_startAnim)
    {
        if (m_currentMojoAmount < QK_UIWidgetGroupMenu_MojoImpl::walletAmount())
        {
            if (!animIsPlaying(MojoAnim_GainOn))
                playMojoAnim(MojoAnim_GainOn);
            // Adds at most one point per update, and time beyond the step is dropped. With dt at
            // 0.1 the timer goes 0.1, 0.2, 0.3, and the fourth update adds the point.
            if (m_timerAnim < s_countStep)
                m_timerAnim += dt;
            else
            {
                addOneMojo();
                m_timerAnim = 0.0f;
            }
        }
        else
        {
            // Reached when the shown amount equals the wallet or is above it, so a wallet that
            // shrinks during the count also ends it.
            playMojoAnim(MojoAnim_GainOff);
            m_startAnim = 0;
        }
    }
    else if (m_autoClose)
    {
        // The wait runs only once counting is over. While a blocking animation delays the close,
        // this repeats the request on later updates, which sets the same flag again.
        m_timerWait += dt;
        if (m_timerWait >= s_autoCloseWait)
            show(0, 0);
    }
    if (m_stopDisplay)
        stopDisplay();
}

ActorComponent* QK_UIWidgetGroupMenu_Mojo_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Mojo();
}

} // namespace QAN
