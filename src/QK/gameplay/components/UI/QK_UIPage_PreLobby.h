#pragma once

#include "QK/gameplay/Managers/EGameModule.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverPrelobby.h"

namespace QAN
{

class QK_SongDatabaseEntry;
struct QK_ShopProduct;

// The page between the chosen song and the lobby: up to six covers, one per
// playable version of the song (the database's versions and the shop's
// products of the song that can still be unlocked or bought), sorted by the
// kind of play, the first on the main cover. It also keeps the mojo
// counter (when something is for sale) and the help lines.
class QK_UIPage_PreLobby : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_PreLobby, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 COVERS = QK_UIWidgetGroupMenu_CoverPrelobby::COVER_ID_COUNT;
    static constexpr const char* s_highScoreButton = "ui_menu_wdg_change_page@1";
    static constexpr const char* s_videoChannelButton = "ui_wdg_qktv";

    struct coverStruct
    {
        QK_UIWidgetGroupMenu_CoverPrelobby* m_widgetCover = nullptr;
        int m_isFree = 1;
    };

    ~QK_UIPage_PreLobby() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    // Unlike the page base, leaves the module manager's pages only when the
    // page is still registered there (its exit normally did it).
    void onStartDestroy() override;
    void onEvent(Event* event) override;
    bool dispatchInput(QK_PlayerId player, const StringID& action, PadType padType) override;
    void onEnterBegin() override;
    void onExitBegin() override;
    void enterHelpWidget() override;
    void OnButtonClick(const Actor* button, u32 player) override;
    void initCurrentFocusedWidget() override;
    void initNavigationGrid() override;
    void changeCurrentFocusedWidget(u32 row, u32 column) override;

    void refreshPrelobbyCovers();
    void setTitle(const String8& title, const String8& artist);
    void initWidgets();
    void getAllSongVersions();
    void sortByPriority();
    void selectEnterAnim();
    void initWidgetFlow();
    void resetParameters();
    void updateHelpWidget();

    // The place of a version in the display order (lower first).
    static int getGameModePriority(const QK_PrelobbyVersion& version);
    static EGameModule songGameModeToGameModule(SongGameMode mode);
    // The enter animation for that many collected versions.
    static const char* enterAnimFor(u32 versions);

    u32 m_currentInputPrior = 0;
    u32 m_delayPrior = 0;
    int m_helpWidgetDisplay = 0;
    coverStruct m_covers[COVERS];
    vector<const QK_SongDatabaseEntry*> m_songs;
    vector<QK_PrelobbyVersion> m_songsSorted;
    vector<QK_ShopProduct*> m_lockedContent;
    int m_mojoDisplayed = 0;

private:
    void createSongVersions(const QK_SongDatabaseEntry* entry);
    void createSongVersions(const QK_ShopProduct* product);
    void assignWidget(const QK_PrelobbyVersion& version);
    void showAssignedCovers();
    QK_ShopProduct* getLockedVersion(SongGameMode mode, u32 subFlags, int difficulty) const;
    int getFirstFreeWidget() const;
    void setWidget(int slot, EGameModule module, u32 modeLabel, u32 difficultyLabel, const String8& songName,
                   const QK_PrelobbyVersion& version, const QK_SongDatabaseEntry* entry, QK_ShopProduct* product);
    // Whether the fitness manager lets products be shown (inactive or free).
    static bool fitnessAllowsProducts();
    static bool fitnessActive();
};

class QK_UIPage_PreLobby_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_PreLobby_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_PreLobby::GetClassCRCStatic(); }
};

} // namespace QAN
