/*
 * Runs one song cover of a vote: highlighting it previews the song, entering Selected records the
 * vote on the parent page, and a lock freezes it. onActorLoaded finds the page that changeState
 * reports to, while triggerTransition starts and stops the preview. setSelected handles the
 * visible side, swapping the base label for the player's card name and back. m_locked gates state
 * changes, transitions, focus gain and selection, and m_isPlayingPreview pairs each preview start
 * event with one stop event.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverSongVoteGVX.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_GVX_VoteSong.h"
#include "QK/gameplay/components/UI/QK_UIWidgetState.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverSongVoteGVX)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverSongVoteGVX, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverSongVoteGVX_Template, mId_Serialization)

const char* const QK_UIWidgetGroupMenu_CoverSongVoteGVX::LOCID_GVX_COVERVOTE_BASENAME_FLAG = "UI_SLOT_LABEL_1";

ActorComponent* QK_UIWidgetGroupMenu_CoverSongVoteGVX_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_CoverSongVoteGVX();
}

QK_UIWidgetGroupMenu_CoverSongVoteGVX::QK_UIWidgetGroupMenu_CoverSongVoteGVX()
{
    m_coverType = CVF_COVERTYPE_GVX_VOTE;
}

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_CoverAlbum);
    QAN_SERIALIZE_MEMBER(m_specifySong);
    QAN_SERIALIZE_MEMBER(m_songName);
    // The index is read into a plain s32 so that it can be checked before it becomes a voteId.
    s32 vote = s32(m_voteId);
    QAN_SERIALIZE_MEMBER(vote);
    if (!serializer->isReading())
        return;
    // Both ends are valid, so 4 is accepted and 5 is rejected. A rejected index leaves m_voteId at
    // its earlier value.
    if (vote < s32(VOTE_FIRST) || vote > s32(VOTE_MAX))
        serializer->rejectValue("vote cover index outside 0..4");
    else
        m_voteId = voteId(vote);
}

// ---------------------------------------------------------------- states

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::createStates()
{
    // These four are the states the transition table below uses; a row naming another state would
    // need it created here.
    m_states.reserve(4);
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Enabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Disabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Highlighted(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Selected(this));
}

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::createStatesTransitions()
{
    struct Row
    {
        EWidgetStateID source;
        EWidgetStateID target;
        const char* label;
    };
    // There is no direct way from Disabled to Highlighted or from Selected back to Highlighted;
    // both lead through Enabled.
    static const Row s_rows[] = {
            {ST_Enabled, ST_Disabled, "DISABLE"},    {ST_Disabled, ST_Enabled, "ENABLE"},
            {ST_Enabled, ST_Highlighted, "FOCUS"},   {ST_Highlighted, ST_Enabled, "UNFOCUS"},
            {ST_Highlighted, ST_Selected, "SELECT"}, {ST_Selected, ST_Enabled, "UNSELECT"},
            {ST_Selected, ST_Disabled, "DISABLE"},
    };
    for (const Row& row : s_rows)
        addOrChangeStateTransition(row.source, row.target, String8(row.label));
}

EWidgetStateID QK_UIWidgetGroupMenu_CoverSongVoteGVX::getCurrentStateID() const
{
    // Until a first state is entered, the default id is reported instead.
    return m_currentState ? m_currentState->m_ID : m_defaultStateID;
}

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::changeState(EWidgetStateID id)
{
    // A locked cover refuses the change, whatever the state asked for, and ends any preview still
    // running.
    if (m_locked)
    {
        stopPreview();
        return;
    }
    // The vote reaches the page before the state changes. Without a vote page the state still
    // changes, but no vote is recorded.
    if (id == ST_Selected && m_votePage)
        m_votePage->setSelectedButton(u32(m_voteId));
    QK_UIWidgetGroupMenu_CoverAlbum::changeState(id);
}

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::triggerTransition(EWidgetStateID source, EWidgetStateID target)
{
    if (m_locked)
        return;
    // Any transition other than this one stops the preview, including Highlighted to Selected, so
    // choosing a song also ends its preview.
    if (source == ST_Enabled && target == ST_Highlighted)
        startPreview();
    else
        stopPreview();
}

// ---------------------------------------------------------------- preview

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::startPreview()
{
    // The last test makes repeated calls harmless: the start event is sent once until stopPreview
    // clears the flag.
    if (!m_databaseEntry || !m_databaseEntry->getDescriptor() || !m_needPreview || m_isPlayingPreview)
        return;
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->startPreview(m_databaseEntry);
    // The flag and the event do not depend on the music manager, so a stop event will follow even
    // when no music was started.
    m_isPlayingPreview = 1;
    QK_GameModuleEvent_GVX_PlaySongPreview started(1);
    QK_GameModulesManager::broadcastToModules(started);
}

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::stopPreview()
{
    // The music is the mode's to stop: its screens answer the event.
    if (!m_isPlayingPreview)
        return;
    // Cleared before the broadcast, so a handler that leads back here returns at once instead of
    // sending a second event.
    m_isPlayingPreview = 0;
    QK_GameModuleEvent_GVX_PlaySongPreview stopped(0);
    QK_GameModulesManager::broadcastToModules(stopped);
}

bool QK_UIWidgetGroupMenu_CoverSongVoteGVX::canBeExpand() const
{
    return m_databaseEntry && !m_databaseEntry->hasAlbums();
}

// ---------------------------------------------------------------- selection and lock

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::setSelected(int selected)
{
    if (m_locked)
        return;
    const String8 flag(LOCID_GVX_COVERVOTE_BASENAME_FLAG);
    // Clearing a cover that is not selected, or selecting one that already is, falls through to
    // the return below.
    if (!selected && m_isSelected)
    {
        changeState(ST_Enabled);
        playUITapeLabel(String8("UNSELECT"), false);
        // Puts the base text back over the player name written on selection.
        updateLocalisedLabel(flag, LocalisationId(LOCID_GVX_COVERVOTE_BASENAME));
        m_isSelected = 0;
        return;
    }
    if (!selected || m_isSelected)
        return;
    // The cover counts as selected even if no player or card is found; the label then keeps its
    // base text.
    m_isSelected = 1;
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(PLAYER_0) : nullptr;
    if (const QK_Dancercard* card = player ? game->getDancercard(player->m_dancercardID) : nullptr)
    {
        clearLabel(flag);
        updateLabel(flag, card->m_name);
    }
}

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::setLocked(int locked)
{
    // stopPreview does not test the lock, so the preview can still be ended once the lock is set.
    m_locked = locked;
    if (locked)
        stopPreview();
}

// ---------------------------------------------------------------- focus

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::gainFocus(unsigned int player)
{
    if (!m_locked)
        QK_UIWidgetGroupMenu_CoverAlbum::gainFocus(player);
}

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::loseFocus(unsigned int player)
{
    // Neither the page nor the state is told: a chosen cover keeps its look
    // when the pad moves on.
    if (!m_playersOver.empty() && hasFocus(player) && !m_isSelected)
        changeState(ST_Enabled);
    // Runs even for a locked or selected cover, so a player who has moved away is not kept in the
    // list.
    removePlayerOver(player);
}

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::triggerValidate(unsigned int player)
{
    // The vote is recorded on entering Selected; validating never changes
    // page nor starts the song.
    QK_UIWidgetGroupMenu::triggerValidate(player);
}

// ---------------------------------------------------------------- activation

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::onActorLoaded(HotReloadType hotReload)
{
    QK_UIWidgetGroupMenu_CoverAlbum::onActorLoaded(hotReload);
    // Each load starts unlocked and without a preview; only the flag is reset, and no stop event
    // is sent.
    m_isPlayingPreview = 0;
    m_locked = 0;
    Actor* page = getParentPage();
    m_votePage = page ? page->GetComponent<QK_UIPage_GVX_VoteSong>() : nullptr;
}

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::onBecomeActive()
{
    // Calls the group's version directly, passing over those of the nearer parent classes. Each
    // activation then begins with no vote shown.
    QK_UIWidgetGroup::onBecomeActive();
    m_isSelected = 0;
}

void QK_UIWidgetGroupMenu_CoverSongVoteGVX::onBecomeInactive()
{
    QK_UIWidgetGroupMenu::onBecomeInactive();
    releaseExpandData();
    playUITapeLabel(String8("HIDE_PASTILLE"), false);
    // m_isSelected is left set here and cleared at the next activation, so only the look is undone
    // now.
    if (m_isSelected)
        playUITapeLabel(String8("UNSELECT"), false);
}

} // namespace QAN
