/*
 * Turns the community scores of the song just danced into the values shown under each coach, and
 * rewards a first player whose coach came out on top. gss_prepare holds the screen until the coach
 * pictures have arrived. gss_beforeEnter then computes the values, finds the coach widgets on the
 * page and fills them. gss_processInit plays the result and grants the bonus from those same
 * values, so it relies on gss_beforeEnter having run first. m_activeCoachesCount bounds the reads
 * of the per-coach values.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_CoachResult.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_ThemeResult.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Coach.h"
#include "core/Log.h"
#include "engine/actors/Actor.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_CoachResult, mId_GameplayMisc)

void QK_GS_GVX_CoachResult::computeValues(u32 count, const s32 raw[MAX_COACHES], s32 winner)
{
    m_activeCoachesCount = count < MAX_COACHES ? count : MAX_COACHES;
    m_maxScore = 0;
    bool tie = false;
    for (u32 i = 0; i < m_activeCoachesCount; ++i)
    {
        const f64 rounded = std::floor(f64(raw[i]) / QK_GS_GVX_ThemeResult::SCORE_DIVIDER + 0.5);
        // A negative score shows as 0, since converting a negative f64 to u32 is undefined.
        const u32 value = rounded > 0.0 ? u32(rounded) : 0;
        m_coachesActorsTarget[i] = value;
        // A new maximum cancels a tie found among lower values, so only a tie at the final top
        // counts.
        if (value > m_maxScore)
        {
            m_maxScore = value;
            tie = false;
        }
        else if (value == m_maxScore)
            tie = true;
    }
    // Without a tie or a winner inside the active range the rounded values stand. The range test
    // also guards the raw[winner] read below.
    if (!tie || winner < 0 || u32(winner) >= m_activeCoachesCount)
        return;
    // Coaches whose raw score equals the winner's are not lowered, so a true tie stays visible.
    // The test for more than 0 keeps the unsigned value from wrapping.
    for (u32 i = 0; i < m_activeCoachesCount; ++i)
        if (m_coachesActorsTarget[i] == m_maxScore && raw[i] < raw[winner] && m_coachesActorsTarget[i] > 0)
            --m_coachesActorsTarget[i];
}

// Compares with the values as adjusted by computeValues: a coach lowered from 4 to 3 no longer
// matches a top of 4. A community of -1, meaning none, is refused before it can index the array.
bool QK_GS_GVX_CoachResult::winsBonus(s32 community, s32 winner) const
{
    if (!m_playerScoreValid || community < 0 || u32(community) >= m_activeCoachesCount)
        return false;
    return community == winner || m_coachesActorsTarget[community] == m_maxScore;
}

const QK_SongDatabaseEntry* QK_GS_GVX_CoachResult::resultSong()
{
    // The floor's song just danced; the game manager's current song is
    // another one for a player who joined during it, so it only stands in
    // when the playlist's song is not in the song database.
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (const QK_SongDatabaseEntry* entry =
                playlist && songs ? songs->getSongEntry(playlist->getCurrentSongID(), SongGameMode_Max, SongVersion_Any)
                                  : nullptr)
        return entry;
    const QK_GameManager* game = QK_GameManager::getptr();
    return game ? game->getCurrentSongEntry() : nullptr;
}

// Asks for the pictures on the first call and only checks for their arrival on later ones. Without
// a song or descriptor it asks with id 0 and no coaches.
EGSState_ReturnValue QK_GS_GVX_CoachResult::gss_prepare()
{
    if (m_pictures.m_requestsMade)
        return m_pictures.allArrived() ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
    const QK_SongDatabaseEntry* entry = resultSong();
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    m_pictures.requestCoaches(desc ? desc->getUniqueSongID() : 0, desc && desc->m_nbCoach > 0 ? u32(desc->m_nbCoach) : 0,
                              this);
    return m_pictures.allArrived() ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

void QK_GS_GVX_CoachResult::assetNotify(const QK_MenuAsset* asset) { m_pictures.notify(asset); }

void QK_GS_GVX_CoachResult::ReleaseMenuAssets() { m_pictures.release(this); }

EGSState_ReturnValue QK_GS_GVX_CoachResult::gss_unprepare()
{
    ReleaseMenuAssets();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_CoachResult::gss_cancel()
{
    ReleaseMenuAssets();
    return EGSState_ReturnSuccess;
}

// The values must be computed before the widgets are filled, because the loop at the end reads
// both the active count and the targets.
EGSState_ReturnValue QK_GS_GVX_CoachResult::gss_beforeEnter(f32)
{
    const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* first = game ? game->getPlayerById(PLAYER_0) : nullptr;
    const QK_SongDatabaseEntry* entry = resultSong();
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    const u32 count = desc && desc->m_nbCoach > 0 ? u32(desc->m_nbCoach) : 0;
    m_playerScoreValid = first && QK_GS_GVX_ThemeResult::isPlayerScoreValid(first->m_songScore) ? 1 : 0;
    s32 raw[MAX_COACHES] = {};
    for (u32 i = 0; i < MAX_COACHES && i < count; ++i)
        raw[i] = module ? module->getCommunityScore(i) : 0;
    // Without a running module all scores are 0 and the winner is -1, which makes computeValues
    // skip its tie-break.
    computeValues(count, raw, module ? s32(module->getWinningCommunity()) : -1);

    // The references are looked up anew on each entry. A coach with no widget on the page keeps an
    // empty one and is passed over by the later loops. The cast to u32 below also turns a negative
    // coach id into one that is out of range.
    for (ActorRef& coach : m_coachesActors)
        coach = ActorRef();
    if (const Actor* page = getRelatedPage())
        for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
            if (Actor* child = ActorRef(ref).getActor())
                if (const auto* coach = child->GetComponent<QK_UIWidgetGroupMenu_Coach>())
                    if (u32(coach->m_coachID) < MAX_COACHES)
                        m_coachesActors[coach->m_coachID] = ActorRef(child->getRef());
    // Counts of 0 and 1 share the two-coach layout, and counts above 4 use the four-coach one.
    if (QK_UIPage* page = getPageComponent())
        page->playPageAnim(String8(count <= 2 ? "2_CHOICES" : count == 3 ? "3_CHOICES" : "4_CHOICES"), QK_UIPage::Transition_Max,
                           false);
    // -1 matches no widget index, so without a valid community no coach gets the check mark.
    const s32 community = module && module->isOnlineCommunityValid() ? s32(module->m_communityId) : -1;
    for (u32 i = 0; i < MAX_COACHES; ++i)
    {
        const Actor* actor = m_coachesActors[i].getActor();
        QK_UIWidgetGroupMenu_Coach* coach = actor ? actor->GetComponent<QK_UIWidgetGroupMenu_Coach>() : nullptr;
        if (!coach)
            continue;
        // Widgets beyond the song's coaches are moved off the page and get neither picture nor
        // value.
        if (i >= m_activeCoachesCount)
        {
            coach->setAbsolutePosition(Vec2d(QK_UIWidgetGroup::QK_UI_farAway.getX(), QK_UIWidgetGroup::QK_UI_farAway.getY()),
                                       false);
            continue;
        }
        coach->playUITapeLabel(String8("INIT"), false);
        coach->setAssociatedCoach(entry);
        coach->updateLabel(String8("Compute_Vote"), int(m_coachesActorsTarget[i]));
        if (m_playerScoreValid && community == s32(i))
            coach->playUITapeLabel(String8("CHECKED_P1"), false);
    }
    QAN_LOG_INFO("GVX: coach result of %u coaches, top %u", m_activeCoachesCount, m_maxScore);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_CoachResult::gss_processInit()
{
    for (u32 i = 0; i < m_activeCoachesCount; ++i)
    {
        const Actor* actor = m_coachesActors[i].getActor();
        if (QK_UIWidgetGroupMenu_Coach* coach = actor ? actor->GetComponent<QK_UIWidgetGroupMenu_Coach>() : nullptr)
        {
            coach->playUITapeLabel(String8("COMPUTE"), false);
            // WIN goes to each coach showing the top value, so a tie that computeValues left in
            // place marks several coaches.
            if (m_coachesActorsTarget[i] == m_maxScore)
                coach->playUITapeLabel(String8("WIN"), false);
        }
    }
    if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
        if (module->isOnlineCommunityValid() &&
            winsBonus(s32(module->m_communityId), s32(module->getWinningCommunity())))
            module->AddMojo(eMojoGainType_GVX_CoachWin, ~u32(0));
    return EGSState_ReturnSuccess;
}

} // namespace QAN
