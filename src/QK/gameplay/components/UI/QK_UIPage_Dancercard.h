#pragma once

#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "core/container/map.h"

namespace QAN
{

class QK_Dancercard;
class QK_UIWidgetGroupMenu_Cover_Dancercard;

// The list of the player's dancer cards: a carousel of the user cards, each
// showing its name, flag, avatar, dance style, calories, online score, star
// gauge and three favourite songs, then one cover to make a new card, filled
// with empty places to whole groups of three. A card leads to its options,
// the new-card cover to the creation chain.
class QK_UIPage_Dancercard : public QK_UIPage_CVF_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Dancercard, QK_UIPage_CVF_Base)
    QAN_DECLARE_CREATION()

public:
    // Help lines: validate, navigate, and the remote's line.
    static constexpr u32 LOCID_HELP_DANCERCARD_VALIDATE = 9717;
    static constexpr u32 LOCID_HELP_DANCERCARD_NAVIGATE = 9718;
    static constexpr u32 LOCID_HELP_DANCERCARD_REMOTE = 9720;
    static constexpr u32 CARD_COVER_POOL = 15;
    static constexpr u32 NEW_COVER_POOL = 5;
    static const char* const s_favoriteMapFlags[3];

    // The list is rebuilt on the next entry (a card was made, edited or
    // deleted).
    static int s_needRefresh;
    // The next rebuild centres on the last user card (one was just made).
    static int s_selectLastOne;

    ~QK_UIPage_Dancercard() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onEnterBegin() override;
    void enterHelpWidget() override;
    void buildPool() override;
    void buildCoverList(int param) override;
    void initEnteringCover() override;
    void requestLeft(ECarouselScrollMode mode) override { QK_UIPage_CVF_Base::requestLeft(mode); }
    void requestRight(ECarouselScrollMode mode) override { QK_UIPage_CVF_Base::requestRight(mode); }
    void setCoverSpecificData(const QK_CoverDescriptor& desc, Actor* actor) override;
    void cleanCoverSpecificData(u32 slot) override;
    // Every cover gives back its flag and favourite-song pictures now.
    virtual void releaseAllNow();

    void refreshCoverGroups();
    // The 0-based place, among the user cards, of the card the first player
    // is linked with; -1 when he has none (or a slot card).
    static s32 findCurrentSelectedDancercardIndex();
    void updateHelpWidget();
    // The songs of a card's play counts in the order its favourites show
    // them: a max-heap on the counts, pushed in ascending song order.
    static vector<u64> favoriteSongOrder(const map<u64, u32>& plays, u32 count);

    void setDancercardCount(Actor* cover);
    void setFavoriteMapDancercard(Actor* cover, const QK_Dancercard& card);

    u32 m_currentInputPrior = 0;
    int m_delayPrior = 0;

private:
    static QK_UIWidgetGroupMenu_Cover_Dancercard* cardCover(Actor* actor);
};

// The options of the chosen card; its buttons carry the behaviour.
class QK_UIPage_Dancercard_Options : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Dancercard_Options, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
};

class QK_UIPage_Dancercard_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Dancercard_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Dancercard::GetClassCRCStatic(); }
};

class QK_UIPage_Dancercard_Options_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Dancercard_Options_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Dancercard_Options::GetClassCRCStatic(); }
};

} // namespace QAN
