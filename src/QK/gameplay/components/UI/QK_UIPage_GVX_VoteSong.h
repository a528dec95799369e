#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"

namespace QAN
{

class QK_UIWidgetGroupMenu;
class QK_UIWidgetGroupMenu_CoverSongVoteGVX;

// The dance floor's vote for the next song: one cover per candidate of the
// playlist (two to four), an entry animation made for that many, the local
// player's choice recorded with the playlist, the chosen song's title, a
// title per phase of the vote and the winner marked at the end. The vote
// screen drives the phases; the page itself only records the choice.
class QK_UIPage_GVX_VoteSong : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_GVX_VoteSong, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    enum GVX_VoteSongState : u32
    {
        GVX_VoteSongState_Vote = 0,
        GVX_VoteSongState_WaitResult = 1,
        GVX_VoteSongState_ShowResults = 2,
        GVX_VoteSongState_ShowWinner = 3,
    };
    static constexpr u32 MAX_COVERS = 4;
    static constexpr u32 NONE = 0xFFFFFFFFu;
    static constexpr u32 LOCID_SONGSELECTION_VOTETITLE = 8556;
    static constexpr u32 LOCID_SONGSELECTION_SYNCTITLE = 8559;
    static constexpr u32 LOCID_SONGSELECTION_RESULTTITLE = 8560;
    static constexpr u32 LOCID_SONGSELECTION_CHOOSEDSONG = 8730;

    ~QK_UIPage_GVX_VoteSong() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onFinalizeLoad() override;
    void onEnterBegin() override;
    void onEnterBeginTransition() override;
    void onExitBeginTransition() override;
    bool onButtonChange(const Actor* actor, u32 player) override;

    // Sorts one child widget by its tag into the covers, the title or the
    // selection text; other tags are ignored.
    void bindWidget(QK_UIWidgetGroupMenu* widget);
    // The covers of the first `ids.size()` candidates take their songs
    // (none for an id the song database lacks); the others hide far away.
    void resetCovers(const vector<u64>& ids);
    void setVoteState(GVX_VoteSongState state, int force);
    void setSelectedButton(u32 index);
    void setWinnerButton(u32 index);
    QK_UIWidgetGroupMenu_CoverSongVoteGVX* getButtonCover(u32 index) const;
    void updateCurrentSelectionLabel(const String8& title);
    // The page label of the entry animation for `count` candidates, empty
    // when none is made for that many.
    static const char* choicesLabel(u32 count);
    // The title of a phase (-1: none).
    static s32 titleOf(GVX_VoteSongState state);
    // The candidates' song ids from the playlist (empty without one).
    static vector<u64> candidateIds();

    ObjectRef m_voteButtonRefs[MAX_COVERS];
    ObjectRef m_pageTitleRef;
    u32 m_currentSelection = NONE;
    u32 m_currentWinner = NONE;
    const Actor* m_currentHighlightedCover = nullptr;
    GVX_VoteSongState m_voteState = GVX_VoteSongState_Vote;
    QK_UIWidgetGroupMenu* m_selectionText = nullptr;

private:
    QK_UIWidgetGroupMenu* getTitleWidget() const;
    void bindChildren();
};

class QK_UIPage_GVX_VoteSong_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_GVX_VoteSong_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_GVX_VoteSong::GetClassCRCStatic(); }
};

} // namespace QAN
