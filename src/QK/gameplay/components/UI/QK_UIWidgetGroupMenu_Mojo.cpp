#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Mojo.h"

#include "QK/gameplay/Managers/QK_MojoManager.h"

namespace QAN
{

namespace QK_UIWidgetGroupMenu_MojoImpl
{

int walletAmount()
{
    const QK_MojoManager* mojo = QK_MojoManager::getptr();
    return mojo ? int(mojo->getCurrentMojoAmount()) : 0;
}

} // namespace QK_UIWidgetGroupMenu_MojoImpl

const char* QK_UIWidgetGroupMenu_Mojo::getAnimLabel(eMojoAnim anim)
{
    static const char* const s_labels[MojoAnim_Count] = {"RAISE_ON", "RAISE_OFF", "SPENDING", "NOT_ENOUGH_MOJO", "MOJO_BONUS"};
    return anim >= MojoAnim_GainOn && anim < MojoAnim_Count ? s_labels[anim] : "";
}

void QK_UIWidgetGroupMenu_Mojo::show(int show, int autoClose)
{
    if (show && !m_displayed)
    {
        m_startAnim = autoClose ? 1 : 0;
        m_autoClose = autoClose;
        const QK_MojoManager* mojo = QK_MojoManager::getptr();
        m_currentMojoAmount = mojo ? int(mojo->getLastSongStartMojoAmount()) : 0;
        m_displayed = 1;
    }
    else if (!show && m_displayed)
        m_stopDisplay = 1;
}

void QK_UIWidgetGroupMenu_Mojo::setCurrentMojoAmount()
{
    m_currentMojoAmount = QK_UIWidgetGroupMenu_MojoImpl::walletAmount();
}

void QK_UIWidgetGroupMenu_Mojo::increaseMojoValue()
{
    m_startAnim = 1;
}

void QK_UIWidgetGroupMenu_Mojo::decreaseMojoValue()
{
    playMojoAnim(MojoAnim_Lose);
    setCurrentMojoAmount();
}

void QK_UIWidgetGroupMenu_Mojo::playMojoAnim(eMojoAnim anim)
{
    if (anim >= MojoAnim_GainOn && anim < MojoAnim_Count)
        m_lastAnimLabel = getAnimLabel(anim);
}

bool QK_UIWidgetGroupMenu_Mojo::animIsPlaying(eMojoAnim) const
{
    return false;
}

bool QK_UIWidgetGroupMenu_Mojo::isMojoOver() const
{
    return m_currentMojoAmount == QK_UIWidgetGroupMenu_MojoImpl::walletAmount();
}

} // namespace QAN
