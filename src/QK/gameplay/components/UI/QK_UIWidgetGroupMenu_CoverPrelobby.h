#pragma once

#include "QK/gameplay/Managers/EGameModule.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"

namespace QAN
{

class QK_MenuAsset;
class QK_SongDatabaseEntry;
struct QK_ShopProduct;

// One version of the chosen song on the pre-lobby page, as the page
// collected it: a song of the database in one mode, or a locked version
// sold by the shop (a downloadable song, a calendar mode or a mode bought
// with mojo).
struct QK_PrelobbyVersion
{
    const QK_SongDatabaseEntry* m_songEntry = nullptr;
    SongGameMode m_gameMode = SongGameMode_Classic;
    u32 m_gameModeSubFlags = 0;
    int m_difficulty = 0;
};

// A cover of the pre-lobby page: one slot (its pre-lobby id) the page fills
// with a version of the chosen song. It shows the version's picture and
// state (lock text, calendar, new, free, sale, stars) and, when validated,
// names the version and its module to the pre-lobby screen, or hands a
// locked version's product to it.
class QK_UIWidgetGroupMenu_CoverPrelobby : public QK_UIWidgetGroupMenu_Cover, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverPrelobby, QK_UIWidgetGroupMenu_Cover)
    QAN_DECLARE_CREATION()

public:
    enum ECoverId : s32
    {
        COVER_NONE = -1,
        COVER_MAIN = 0,
        COVER_ID_COUNT = 6,
    };

    ~QK_UIWidgetGroupMenu_CoverPrelobby() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onBecomeInactive() override;
    void onStartDestroy() override;
    void onElementsReady() override;
    void triggerValidate(unsigned int player) override;
    void assetNotify(const QK_MenuAsset* asset) override;
    virtual void setAssociatedCover(const QK_SongDatabaseEntry* entry, SongGameMode mode);
    virtual void setAssociatedCover(QK_ShopProduct* product);

    void setSongName(const String8& name) { m_songName = name; }
    void setSongNameSpecified(int specified) { m_specifySong = specified; }
    void setGameMode(EGameModule module) { m_gameMode = module; }
    void setProduct(QK_ShopProduct* product) { m_shopProduct = product; }
    void setDefaultAsset();
    // The state tapes of the version the page gave this cover.
    void updateTapes(const QK_PrelobbyVersion& version);
    // The lock text of a calendar product's release month "01".."12"; the
    // invalid id for any other month text.
    static u32 releaseMonthLocId(const String8& month);

    String8 m_songName;
    int m_specifySong = 0;
    EGameModule m_gameMode = EGameModule(0);
    int m_specifyGameMode = 0;
    s32 m_prelobbyId = COVER_NONE;
    QK_ShopProduct* m_shopProduct = nullptr;
    QK_MenuAsset* m_menuAssetCover = nullptr;
    Actor* m_targetCover = nullptr;
};

class QK_UIWidgetGroupMenu_CoverPrelobby_Template : public QK_UIWidgetGroupMenu_Cover_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverPrelobby_Template, QK_UIWidgetGroupMenu_Cover_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_CoverPrelobby::GetClassCRCStatic(); }
};

} // namespace QAN
