#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIProfilePage.h"
#include "core/strings/LocalisationId.h"

namespace QAN
{

class GameplayEventClip;
class QK_MenuAsset;
class QK_UIWidgetGroupMenu;
class QK_UIWidgetGroupMenu_Flag;
class TapePlayer;

// One country of the game's table: its code, the id of its name (what a
// dancer card stores as its country) and, while its page is near, its flag
// picture and the flag widget that shows it.
class FlagDesc : public IMenuAssetsClient
{
public:
    FlagDesc() = default;
    FlagDesc(const FlagDesc&) = default;
    FlagDesc& operator=(const FlagDesc&) = default;
    ~FlagDesc() override = default;

    void assetNotify(const QK_MenuAsset* asset) override;
    // Code and id kept; the name is the id's text in the language in force.
    void setLanguage(u32 id, const char* code);
    void patchActor() const;
    void check();
    void uncheck();

    String8 m_language;
    String8 m_countryCode;
    LocalisationId m_locID;
    QK_MenuAsset* m_menuAsset = nullptr;
    QK_UIWidgetGroupMenu_Flag* m_target = nullptr;
    int m_isCheck = 0;
};

// The country choice of a dancer card's creation or edit: 135 flags,
// fifteen a page, nine pages that wrap. The class also owns the game's
// country table, which turns a card's country id into its code, its name or
// its flag picture for the rest of the game. Only the pictures of the page
// shown and of its two neighbours are held.
class QK_UIPage_Country_Choice : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Country_Choice, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 NO_COUNTRY = 0xFFFFFFFFu;
    static constexpr u32 FLAG_COUNT = 135;
    static constexpr u32 FLAGS_PER_PAGE = 15;
    static constexpr u32 LAST_PAGE = 8;
    static constexpr u32 LAST_PAGE_FIRST = LAST_PAGE * FLAGS_PER_PAGE;
    static const char* const COUNTRY_NAME_FRIENDLY;
    static const char* const FLAG_TAG;

    enum Country_Page_Way : s32
    {
        Country_Page_Way_Right = 0,
        Country_Page_Way_Left = 1,
        Country_Page_Way_Jump = 2,
    };

    QK_UIPage_Country_Choice();
    ~QK_UIPage_Country_Choice() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void onBecomeInactive() override;
    void onStop(const void* player) override;
    bool dispatchInput(QK_PlayerId player, const StringID& action, PadType padType) override;
    void onEnterBegin() override;
    void OnButtonClick(const Actor* button, u32 player) override;
    u32 getNavigationGridRowCount() const override { return 5; }
    void DPadGoRight() override;
    void DPadGoLeft() override;
    // A cue of a page tape: the pictures change at it.
    virtual void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor);

    // ---- the country table, for the whole game
    static vector<FlagDesc> m_FlagDesc;
    static void createFlagDesc();
    // Unknown ids answer with the first entry.
    static const String8& getCountryCode(u32 countryId);
    static const String8& getLocalizedCountry(u32 countryId);
    static const LocalisationId& getCountryLocalisationId(u32 index);
    // The first index of the id, -1 when none; *out gets the entry when it
    // was null. A null `out`, or one already set, finds nothing.
    static s32 findFlagDesc(u32 countryId, FlagDesc** out);
    static s32 findFlagDesc(u32 countryId);
    static void preloadPageWithFlag(u32 countryId);
    static void preloadPageWithFlagIndex(u32 index);
    static void loadFlagAsset(u32 index);
    static void unloadFlagAsset(u32 index);
    static void unloadFlags();
    static void unloadFlagDescription();
    // Whether a card's country code may name a flag picture: only a country
    // code's shape (two or three capital letters) is let into a file path.
    static bool isFlagCode(const String8& code);

    // The entries [first, end) of the page that holds `page`; the left and
    // right neighbours wrap around the nine pages.
    static void currentBracket(u32 page, u32& first, u32& end);
    static void leftBracket(u32 page, u32& first, u32& end);
    static void rightBracket(u32 page, u32& first, u32& end);

    void resetData();
    void gotoFlag(u32 countryId);
    void setCountryName();
    void checkCurrentCountrySelected(int force);
    void uncheckCurrentCountrySelected();
    void uncheckCurrentPage(int all);
    void goToLeftPage();
    void goToRightPage();
    void setupFlags(Country_Page_Way way);
    void setupSelected();
    void preloadFlagTexture(Country_Page_Way way);
    void enableContinue(bool enable);
    // The flag widget at a position of the page (0 to 14), null when absent.
    QK_UIWidgetGroupMenu_Flag* getFlagWidget(u32 position) const;

    int m_currentPage = 0;
    int m_currentCountry = -1;
    int m_currentCheck = -1;
    u32 m_countryID = NO_COUNTRY;
    Country_Page_Way m_way = Country_Page_Way_Right;

private:
    void setupFlagsVisibility();
    void setupFlagsTarget();
    // Whether the focused flag sits at the first (or last) place of its row.
    bool focusedFlagAtRowEnd(bool last) const;
    void focusRowEnd(bool last);

    ProfilePageCueRelay<QK_UIPage_Country_Choice> m_cueRelay{this};
    bool m_observingCues = false;
};

class QK_UIPage_Country_Choice_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Country_Choice_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Country_Choice::GetClassCRCStatic(); }
};

} // namespace QAN
