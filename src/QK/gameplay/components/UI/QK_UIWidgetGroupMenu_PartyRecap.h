#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Popup.h"

namespace QAN
{

class QK_MenuAsset;
struct GVX_PartyStats;

enum QK_WDG_PARTYRECAP_FLAG : u32
{
    FLAG_0 = 0,
    FLAG_1 = 1,
    FLAG_2 = 2,
    FLAG_3 = 3,
    FLAG_4 = 4,
    FLAG_5 = 5,
    FLAG_6 = 6,
    FLAG_ID_COUNT = 7,
};

extern const String8 WDG_PARTYRECAP_FLAG_TIMEVALUE;
extern const String8 WDG_PARTYRECAP_FLAG_STARSVALUE;
extern const String8 WDG_PARTYRECAP_FLAG_SCOREVALUE;
extern const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_0;
extern const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_1;
extern const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_2;
extern const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_3;
extern const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_4;
extern const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_5;
extern const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_6;
extern const String8 WDG_PARTYRECAP_FLAG_COUNTRIESCOUNT;
extern const String8 GVX_PARTYRECAP_TAPELABEL_NEWRECORD_TIME_APPEAR;
extern const String8 GVX_PARTYRECAP_TAPELABEL_NEWRECORD_STARS_APPEAR;
extern const String8 GVX_PARTYRECAP_TAPELABEL_NEWRECORD_SCORE_APPEAR;
extern const String8 GVX_PARTYRECAP_TAPELABEL_NEWRECORD_TIME_DISAPPEAR;
extern const String8 GVX_PARTYRECAP_TAPELABEL_NEWRECORD_STARS_DISAPPEAR;
extern const String8 GVX_PARTYRECAP_TAPELABEL_NEWRECORD_SCORE_DISAPPEAR;

// The sum-up of a player's stay on the dance floor when it ends: how long
// they danced, the stars and levels earned, the flags of up to seven
// countries met (and how many more), the player's avatar, and a record
// animation for every figure that beats the saved best. Any record pays one
// mojo reward, two seconds after showing or at the latest when it hides.
class QK_UIWidgetGroupMenu_PartyRecap : public QK_UIWidgetGroupMenu_GVX_Popup, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_PartyRecap, QK_UIWidgetGroupMenu_GVX_Popup)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 NO_COUNTRY = 0xFFFFFFFFu;
    static constexpr f32 MOJO_WAIT = 2.0f;
    static constexpr u32 LOCID_PARTYRECAP_DURATION = 8774;
    static constexpr u32 LOCID_PARTYRECAP_STARS = 8775;
    static constexpr u32 LOCID_PARTYRECAP_SCORE = 8778;
    static constexpr u32 LOCID_PARTYRECAP_COUNTRIESMET = 8779;
    static constexpr u32 LOCID_PARTYRECAP_COUNTRIESMORE = 8776;
    static constexpr u32 LOCID_PARTYRECAP_HOUR = 8839;
    static constexpr u32 LOCID_PARTYRECAP_MIN = 8840;
    static constexpr u32 LOCID_PARTYRECAP_SEC = 8841;

    struct PartyRecap_FlagAsset
    {
        u32 countryId = NO_COUNTRY;
        QK_MenuAsset* menuAsset = nullptr; // the menu-asset manager owns it
        int assetLoaded = 0;
    };

    ~QK_UIWidgetGroupMenu_PartyRecap() override;
    void Update(f32 dt) override;
    void setEnable(bool enable) override;
    void DisplayPopup(f32 duration) override;
    void HidePopup() override;
    bool IsReadyToDisplay() const override;
    void assetNotify(const QK_MenuAsset* asset) override;

    void ShowFlag(QK_WDG_PARTYRECAP_FLAG slot, int visible);
    static String8 GetActorFlag(u32 slot);
    void loadFlagsAsset();
    void unloadFlagsAsset();

    // Whole seconds of a stay: a running one (no end) counts the second
    // under way.
    static u32 partyDuration(const GVX_PartyStats& stats, f64 now);
    // "<h> <hour text>" when any hour, "<m> <minute text>" when any minute,
    // "<s> <second text>" only under an hour.
    static String8 durationText(u32 seconds, const String8& hour, const String8& minute, const String8& second);

    int m_newRecordTimePlayed = 0;
    int m_newRecordStarsPlayed = 0;
    int m_newRecordScorePlayed = 0;
    int m_mojoWaiting = 0;
    f32 m_timerMojoWait = 0.0f;
    PartyRecap_FlagAsset m_flagAssets[FLAG_ID_COUNT];
    QK_AvatarContainer m_avatarContainer;

private:
    void payRecordReward();
};

class QK_UIWidgetGroupMenu_PartyRecap_Template : public QK_UIWidgetGroupMenu_GVX_Popup_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_PartyRecap_Template, QK_UIWidgetGroupMenu_GVX_Popup_Template)
    QAN_DECLARE_CREATION()

public:
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_PartyRecap::GetClassCRCStatic(); }
};

} // namespace QAN
