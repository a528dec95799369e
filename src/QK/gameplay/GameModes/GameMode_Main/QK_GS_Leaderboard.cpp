/*
 * Counts and times visits to the leaderboard for the player recap, around the menu page's normal
 * activation.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Leaderboard.h"

#include "core/memory/Memory.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

namespace QAN
{

namespace
{
const char* const s_LeaderboardConnections[] = {nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_Leaderboard, mId_GameplayMisc)

QK_GS_Leaderboard::QK_GS_Leaderboard() : QK_GS_MenuPage("Leaderboard", "leaderboard", "ui_pag_leaderboard", s_LeaderboardConnections, 0) {}

void QK_GS_Leaderboard::activate(int on)
{
    // A screen already running is not visited again.
    const bool running = isActive() || isTransiting();
    // Only a change counts: on while stopped starts the timer, off while running stops it, and a
    // repeated call touches nothing. The state is read before the base call, which may change it.
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr(); tags && (on != 0) != running)
    {
        if (on)
        {
            *tags->tagPlayerRecap.m_NULEAD += 1;
            tags->tagPlayerRecap.m_TLEAD->startTimer();
        }
        else
            tags->tagPlayerRecap.m_TLEAD->stopTimer();
    }
    QK_GS_MenuPage::activate(on);
}

} // namespace QAN
