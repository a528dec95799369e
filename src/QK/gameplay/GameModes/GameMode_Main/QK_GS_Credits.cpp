/*
 * Sets up a credits screen that has no connections to lead on, only a way back, which its page
 * state takes when the roll reports its end.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Credits.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
const char* const s_CreditsConnections[] = {nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_Credits, mId_GameplayMisc)

QK_GS_Credits::QK_GS_Credits() : QK_GS_MenuPage("Credit", "creditpage", "NONE", s_CreditsConnections, 0)
{
    m_loadWhilePrepared = 1;
}

QK_GSState* QK_GS_Credits::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_UpdateCredits();
}

void QK_GSS_UpdateCredits::processEvent(Event* event)
{
    const auto* ui = event && event->IsClassCRC(QK_UIEventBase::GetClassCRCStatic())
                             ? static_cast<const QK_UIEventBase*>(event)
                             : nullptr;
    if (ui && ui->m_Tag == QK_UIEventBase::s_CreditsFinished)
    {
        // The finishing event stops here, so the base page cannot act on it after the step back.
        goBack();
        return;
    }
    QK_GSS_UpdatePage::processEvent(event);
}

} // namespace QAN
