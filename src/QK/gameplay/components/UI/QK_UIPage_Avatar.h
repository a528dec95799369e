#pragma once

#include "QK/gameplay/Managers/QK_AvatarDatabaseEntryList.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIProfilePage.h"
#include "core/strings/LocalisationId.h"
#include "core/strings/StringID.h"

#include <memory>

namespace QAN
{

class GameplayEventClip;
class QK_AvatarContainer;
class QK_AvatarDatabaseEntry;
class QK_UIWidgetGroupMenu;
class TRCMessage_Base;

// The avatar choice of a dancer card's creation or edit: every avatar of
// the catalogue but the locked journey ones, ten a page, pages that wrap.
// A locked avatar shows how it unlocks: its mojo price (paid here), its
// month for a calendar mash-up (with a shortcut to the shop once that
// mash-up is out), or a popup that explains the other conditions.
class QK_UIPage_Avatar : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Avatar, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    // No avatar chosen: high word 0, low word all ones.
    static constexpr u64 INVALID_AVATAR_ID = 0x00000000FFFFFFFFull;
    static constexpr u32 SLOT_COUNT = 10;
    static constexpr u32 NO_PRICE = 0xFFFFFFFFu;
    static const char* const AVATAR_TAG;
    static const char* const avatarsFriendly[SLOT_COUNT];

    // One slot of the page: its widget, the container that shows its
    // avatar, and, for a calendar avatar, its month and mash-up.
    struct avatarStruct
    {
        avatarStruct();
        ~avatarStruct();
        // The slot's look for its avatar's status and unlock type.
        void setup(const QK_AvatarDescTemplate* desc, const QK_AvatarDatabaseEntry* entry, bool isChosen);
        void setCalendarIco(const QK_AvatarDescTemplate* desc);
        void playLabel(const char* label) const;
        void setLockText(const String8& text, LocalisationId id) const;

        QK_UIWidgetGroupMenu* m_widgetAvatar = nullptr;
        std::unique_ptr<QK_AvatarContainer> m_avatarContainer;
        int m_dateMatchesCalendar = 0;
        u32 m_dateUnlockMonth = 0;
        StringID m_dateSongId = StringID::Invalid;
    };

    QK_UIPage_Avatar();
    ~QK_UIPage_Avatar() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void Update(f32 dt) override;
    void onStop(const void* player) override;
    bool dispatchInput(QK_PlayerId player, const StringID& action, PadType padType) override;
    void onEnterBegin() override;
    void onExitBegin() override;
    void OnButtonClick(const Actor* button, u32 player) override;
    void initCurrentFocusedWidget() override;
    void DPadGoRight() override;
    void DPadGoLeft() override;
    // A cue of a page tape: the page's avatars change at it.
    virtual void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor);

    u64 getAvatar() const { return m_currentAvatarID; }
    // Nothing chosen, first page, anchors to register again.
    void resetData();
    void unsetShopCut();
    void setUseSavedShopCut() { m_haveToOpenShopCut = 1; }

    // A before B in the page's order: unlocked first, then mojo, mission,
    // online level and calendar avatars, then by avatar number.
    static bool sortByUnlock(const QK_AvatarDatabaseEntry* a, const QK_AvatarDatabaseEntry* b);
    // The month's text id (1 to 12), 0 for any other month.
    static u32 monthLocalisationId(u32 month);
    // The month of a mash-up date (MMDD after any prefix), 0 for none.
    static u32 monthOfDate(u32 date);

    void createAvatarList();
    void initAvatarsStruct();
    s32 findAvatar(u64 avatarId) const;
    void gotoAvatar(u64 avatarId);
    // Registers the anchors of the slots that have none yet; answers
    // whether every slot has one.
    bool registerAvatarAnchor();
    void setupAvatars(int initOnly);
    void setupSlot(u32 slot, int initOnly);
    void selectAvatar(u32 slot, int force);
    void unlockAvatar(u32 slot);
    void popInfo(AvatarUnlockType type, const QK_AvatarDescTemplate* desc);
    void avatarUnlockDateSelected(u32 slot);
    void displayAvatarsAmount();
    void enableContinue(bool enable);
    void hideBackButton(int hide);
    void goToLeftPage();
    void goToRightPage();

    static void onClosePopup(const StringID& id, TRCMessage_Base* message, void* page);
    static void onCloseDateUnlockPopUp(const StringID& id, TRCMessage_Base* message, void* page);

    int m_currentPage = 0;
    int m_currentAvatar = -1;
    u64 m_currentAvatarID = INVALID_AVATAR_ID;
    QK_AvatarDatabaseEntryList m_avatarList;
    avatarStruct m_avatarStruct[SLOT_COUNT];
    int m_maxPage = 1;
    int m_anchorsInitialised = 0;
    int m_checkIndex = -1;
    // The song the shop shortcut offers, invalid for none.
    StringID m_shopCutSongId = StringID::Invalid;
    int m_haveToOpenShopCut = 0;

private:
    const QK_AvatarDescTemplate* descriptorAt(s32 index) const;
    void switchSlot(u32 slot, bool on) const;
    bool isSlotWidget(const QK_UIWidgetGroupMenu* widget) const;
    // Whether an enabled widget lies on that side of the focused one in its row.
    bool enabledWidgetBeside(bool right) const;
    void focusRowEnd(bool last);
    void turnPage(bool right);

    ProfilePageCueRelay<QK_UIPage_Avatar> m_cueRelay{this};
    bool m_observingCues = false;
};

class QK_UIPage_Avatar_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Avatar_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Avatar::GetClassCRCStatic(); }
};

} // namespace QAN
