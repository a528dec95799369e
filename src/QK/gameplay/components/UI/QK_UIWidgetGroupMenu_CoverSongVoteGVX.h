#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverAlbum.h"

namespace QAN
{

class QK_UIPage_GVX_VoteSong;

// One candidate song of the dance floor's vote (and the cover that announces
// a newly unlocked song). Pressing it tells its vote page which candidate
// the player chose; the chosen cover shows the player's name; a locked cover
// keeps its look and stops its preview once the vote has closed. While
// highlighted it plays the song's preview and tells the mode so.
class QK_UIWidgetGroupMenu_CoverSongVoteGVX : public QK_UIWidgetGroupMenu_CoverAlbum
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverSongVoteGVX, QK_UIWidgetGroupMenu_CoverAlbum)
    QAN_DECLARE_CREATION()

public:
    enum voteId : u32
    {
        VOTE_FIRST = 0,
        VOTE_SECOND = 1,
        VOTE_THIRD = 2,
        VOTE_FOURTH = 3,
        VOTE_MAX = 4,
    };
    // The localised name shown on a cover nobody chose.
    static constexpr u32 LOCID_GVX_COVERVOTE_BASENAME = 9334;
    static const char* const LOCID_GVX_COVERVOTE_BASENAME_FLAG;

    QK_UIWidgetGroupMenu_CoverSongVoteGVX();
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void createStates() override;
    void createStatesTransitions() override;
    void changeState(EWidgetStateID id) override;
    void triggerTransition(EWidgetStateID source, EWidgetStateID target) override;
    void gainFocus(unsigned int player) override;
    void loseFocus(unsigned int player) override;
    void triggerValidate(unsigned int player) override;

    virtual void setSelected(int selected);
    void setLocked(int locked);
    void startPreview();
    void stopPreview();
    // The song can show its expanded presentation: a song of its own, not
    // one made of albums.
    bool canBeExpand() const;
    EWidgetStateID getCurrentStateID() const;

    s32 m_isPlayingPreview = 0;
    String8 m_songName;
    voteId m_voteId = VOTE_MAX;
    s32 m_specifySong = 0;
    s32 m_isSelected = 0;
    s32 m_locked = 0;
    QK_UIPage_GVX_VoteSong* m_votePage = nullptr;
};

class QK_UIWidgetGroupMenu_CoverSongVoteGVX_Template : public QK_UIWidgetGroupMenu_CoverAlbum_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverSongVoteGVX_Template,
                                  QK_UIWidgetGroupMenu_CoverAlbum_Template)
    QAN_DECLARE_CREATION()

public:
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_CoverSongVoteGVX::GetClassCRCStatic(); }
};

} // namespace QAN
