/*
 * Runs the covers of a song vote. Child widgets are sorted by tag into actor references after the
 * load and again at each entry, and later calls find a cover from its index through them. The same
 * index therefore means one candidate in the playlist, the cover array, the selection and the
 * winner. Entry resets selection, winner and phase, then fills the covers from the playlist's ids.
 * From there setVoteState, setSelectedButton and setWinnerButton move the vote along, and the exit
 * animation depends on the winner stored by then.
 */
#include "QK/gameplay/components/UI/QK_UIPage_GVX_VoteSong.h"

#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverSongVoteGVX.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_GVX_VoteSong)
QAN_IMPLEMENT_CREATION(QK_UIPage_GVX_VoteSong, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_GVX_VoteSong_Template, mId_Serialization)

ActorComponent* QK_UIPage_GVX_VoteSong_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_GVX_VoteSong();
}

namespace
{
// The position here is the cover index: a widget tagged ThirdVoteId lands in m_voteButtonRefs[2]
// and shows the playlist's candidate 2.
const StringID s_coverTags[QK_UIPage_GVX_VoteSong::MAX_COVERS] = {StringID("FirstVoteId"), StringID("SecondVoteId"),
                                                                  StringID("ThirdVoteId"), StringID("FourthVoteId")};
const StringID s_titleTag("Title_Text");
const StringID s_selectionTag("Player_Selection");

// An invalid reference, an object that is no Actor and an actor without the component all give
// null, so callers have one pointer to test.
template <class T>
T* componentOf(ObjectRef ref)
{
    Actor* actor = ref.isValid() ? DynamicCast<Actor>(ref.getObject()) : nullptr;
    return actor ? actor->GetComponent<T>() : nullptr;
}

// An entry without a descriptor counts as missing. setSelectedButton relies on this when it reads
// the title through getDescriptor() without a test of its own.
QK_SongDatabaseEntry* candidateEntry(u64 songId)
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    QK_SongDatabaseEntry* entry = songs ? songs->getSongEntry(songId, SongGameMode_Max, SongVersion_Any) : nullptr;
    return entry && entry->getDescriptor() ? entry : nullptr;
}
} // namespace

QK_UIPage_GVX_VoteSong::~QK_UIPage_GVX_VoteSong() = default;

void QK_UIPage_GVX_VoteSong::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

// ---------------------------------------------------------------- binding

void QK_UIPage_GVX_VoteSong::bindWidget(QK_UIWidgetGroupMenu* widget)
{
    if (!widget || !widget->GetActor())
        return;
    // The reference is to the actor; componentOf finds the widget again at each use. Binding the
    // same children a second time just overwrites the same slots, which lets bindChildren run at
    // every entry.
    const ObjectRef ref = widget->GetActor()->getRef();
    for (u32 i = 0; i < MAX_COVERS; ++i)
        if (widget->m_tag == s_coverTags[i])
            m_voteButtonRefs[i] = ref;
    if (widget->m_tag == s_titleTag)
        m_pageTitleRef = ref;
    if (widget->m_tag == s_selectionTag)
    {
        m_selectionText = widget;
        widget->clearLabel(String8("text"));
    }
}

void QK_UIPage_GVX_VoteSong::bindChildren()
{
    const Actor* actor = GetActor();
    if (!actor)
        return;
    for (const ObjectRef& ref : actor->getChildrenBindHandler().getChildren())
        if (Actor* child = DynamicCast<Actor>(ref.getObject()))
            bindWidget(child->GetComponent<QK_UIWidgetGroupMenu>());
}

void QK_UIPage_GVX_VoteSong::onFinalizeLoad()
{
    QK_UIPage::onFinalizeLoad();
    bindChildren();
}

QK_UIWidgetGroupMenu_CoverSongVoteGVX* QK_UIPage_GVX_VoteSong::getButtonCover(u32 index) const
{
    // The range test also catches NONE, which is far above MAX_COVERS.
    return index < MAX_COVERS ? componentOf<QK_UIWidgetGroupMenu_CoverSongVoteGVX>(m_voteButtonRefs[index]) : nullptr;
}

QK_UIWidgetGroupMenu* QK_UIPage_GVX_VoteSong::getTitleWidget() const
{
    return componentOf<QK_UIWidgetGroupMenu>(m_pageTitleRef);
}

// ---------------------------------------------------------------- entering and leaving

vector<u64> QK_UIPage_GVX_VoteSong::candidateIds()
{
    vector<u64> ids;
    if (const QK_Playlist* playlist = QK_Playlist::getptr())
        for (u32 i = 0; i < playlist->getNextSongs().size(); ++i)
            ids.push_back(playlist->getNextSongChoiceId(i));
    return ids;
}

const char* QK_UIPage_GVX_VoteSong::choicesLabel(u32 count)
{
    // Counts of 0, 1 or more than 4 get the empty label, which onEnterBeginTransition takes as no
    // page animation to play.
    switch (count)
    {
    case 2:
        return "2_CHOICES";
    case 3:
        return "3_CHOICES";
    case 4:
        return "4_CHOICES";
    default:
        return "";
    }
}

void QK_UIPage_GVX_VoteSong::onEnterBegin()
{
    // Children bound after the load (the scene's binds come late) are
    // sorted here as well.
    bindChildren();
    QK_UIPage::onEnterBegin();
    m_currentSelection = NONE;
    m_currentWinner = NONE;
    // Forced because m_voteState already starts as Vote: without it the first entry would return
    // early and leave the title unset.
    setVoteState(GVX_VoteSongState_Vote, 1);
    resetCovers(candidateIds());
    if (m_selectionText)
        m_selectionText->clearLabel(String8("text"));
}

void QK_UIPage_GVX_VoteSong::resetCovers(const vector<u64>& ids)
{
    // Every slot is visited, not just the candidates': with two ids, slots 0 and 1 are filled
    // while 2 and 3 are disabled, hidden and moved away, so no cover of a larger earlier vote
    // stays in view.
    for (u32 i = 0; i < MAX_COVERS; ++i)
    {
        QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = getButtonCover(i);
        if (!cover)
            continue;
        if (i < ids.size())
        {
            cover->setLocked(0);
            cover->changeState(ST_Disabled);
            cover->setEnable(true);
            cover->setSelected(0);
            if (QK_SongDatabaseEntry* entry = candidateEntry(ids[i]))
            {
                cover->setAssociatedAlbum(entry, 1);
                cover->requestExpandData();
            }
            continue;
        }
        cover->setEnable(false);
        cover->playUITapeLabel(String8("HIDE"), false);
        cover->setAbsolutePosition(Vec2d(QK_UIWidgetGroup::QK_UI_farAway.getX(), QK_UIWidgetGroup::QK_UI_farAway.getY()),
                                   false);
    }
}

void QK_UIPage_GVX_VoteSong::onEnterBeginTransition()
{
    // The count is read from the playlist again. It decides the page's own animation, while the
    // widgets play theirs for any count. The label is never null, so its first character tells
    // whether it is empty.
    const char* label = choicesLabel(u32(candidateIds().size()));
    if (*label)
        playPageAnim(String8(label), Transition_Enter, true);
    playAnimOnWidgets(String8("ENTER_FORWARD"));
    playAnimOnWidgets(String8("HIDE_PASTILLE"));
}

void QK_UIPage_GVX_VoteSong::onExitBeginTransition()
{
    for (u32 i = 0; i < MAX_COVERS; ++i)
        if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = getButtonCover(i))
            cover->clearPlayersOver();
    // A winner exists here only if setWinnerButton stored one since the last entry. The label must
    // suit the cover, as in setWinnerButton: one that can't expand has an animation for the cover
    // alone.
    if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* winner = m_currentWinner != NONE ? getButtonCover(m_currentWinner) : nullptr)
        winner->playUITapeLabel(String8(winner->canBeExpand() ? "EXIT_SONGPREZ" : "EXIT_SONGPREZ_ONLYCOVER"), false);
    QK_UIPage::onExitBeginTransition();
}

// ---------------------------------------------------------------- phases, choice, winner

s32 QK_UIPage_GVX_VoteSong::titleOf(GVX_VoteSongState state)
{
    // ShowWinner has no case of its own and so gets -1.
    switch (state)
    {
    case GVX_VoteSongState_Vote:
        return s32(LOCID_SONGSELECTION_VOTETITLE);
    case GVX_VoteSongState_WaitResult:
        return s32(LOCID_SONGSELECTION_SYNCTITLE);
    case GVX_VoteSongState_ShowResults:
        return s32(LOCID_SONGSELECTION_RESULTTITLE);
    default:
        return -1;
    }
}

void QK_UIPage_GVX_VoteSong::setVoteState(GVX_VoteSongState state, int force)
{
    // A repeated phase leaves the title label untouched unless the caller forces it.
    if (state == m_voteState && !force)
        return;
    m_voteState = state;
    if (QK_UIWidgetGroupMenu* title = getTitleWidget())
        title->updateLocalisedLabel(String8("title"), LocalisationId(titleOf(state)));
}

void QK_UIPage_GVX_VoteSong::setSelectedButton(u32 index)
{
    // Choosing the same cover again sends no second vote to the playlist.
    if (index == m_currentSelection)
        return;
    QK_Playlist* playlist = QK_Playlist::getptr();
    if (playlist)
        playlist->setNextSongVote(index);
    // With no playlist or no usable song entry the label keeps its text, but the covers below are
    // still marked.
    if (const QK_SongDatabaseEntry* entry = playlist ? candidateEntry(playlist->getNextSongChoiceId(index)) : nullptr)
        updateCurrentSelectionLabel(entry->getDescriptor()->m_title);
    // One pass marks the new cover and unmarks the others, so the earlier choice needs no separate
    // step.
    for (u32 i = 0; i < MAX_COVERS; ++i)
        if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* cover = getButtonCover(i))
            cover->setSelected(i == index ? 1 : 0);
    m_currentSelection = index;
}

void QK_UIPage_GVX_VoteSong::updateCurrentSelectionLabel(const String8& title)
{
    if (m_selectionText)
        m_selectionText->updateLocalisedLabel(String8("text"), LocalisationId(LOCID_SONGSELECTION_CHOOSEDSONG),
                                              String8("GVX_SONGCHOICE"), title);
}

void QK_UIPage_GVX_VoteSong::setWinnerButton(u32 index)
{
    // Stored before the cover is looked up, so onExitBeginTransition knows the winner even if no
    // animation plays now. NONE clears the winner without touching a cover.
    m_currentWinner = index;
    if (QK_UIWidgetGroupMenu_CoverSongVoteGVX* winner = index != NONE ? getButtonCover(index) : nullptr)
        winner->playUITapeLabel(String8(winner->canBeExpand() ? "SONGPREZ_VOTEWIN" : "SONGPREZ_VOTEWIN_ONLYCOVER"),
                                false);
}

// ---------------------------------------------------------------- cursor

bool QK_UIPage_GVX_VoteSong::onButtonChange(const Actor* actor, u32 player)
{
    // Nothing records a first cover, so the page answers false until one
    // is recorded; the recorded one is put back to its normal look.
    if (!actor || !m_currentHighlightedCover || actor == m_currentHighlightedCover)
        return false;
    // The cast is needed because the page holds the cover as const while returnToEnabled changes
    // its component. The old cover is left before the new one is entered, and the pointer moves
    // last because the calls before it still use the old value.
    if (auto* previous = const_cast<Actor*>(m_currentHighlightedCover)->GetComponent<QK_UIWidgetGroupMenu_Cover>())
        previous->returnToEnabled(player);
    onButtonCursorOut(m_currentHighlightedCover, player);
    onButtonCursorIn(actor, player);
    m_currentHighlightedCover = actor;
    return true;
}

} // namespace QAN
