#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"

namespace QAN
{

class QK_MenuAsset;
class QK_SongDatabaseEntry;

// The main carousel's song cover: one song's title, artist, star counts and
// marks; its cover picture (the page's when the page loads them), the coach
// and background pictures while its group is near the centre, the song's
// audio preview when highlighted, and the chosen song announced on
// validation.
class QK_UIWidgetGroupMenu_CoverAlbum : public QK_UIWidgetGroupMenu_Cover, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverAlbum, QK_UIWidgetGroupMenu_Cover)
    QAN_DECLARE_CREATION()

public:
    // Seconds before the end of the floor's song after which joining it is
    // no longer offered.
    static constexpr f64 s_floorJoinMargin = 25.0;

    ~QK_UIWidgetGroupMenu_CoverAlbum() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onStartDestroy() override;
    void onElementsReady() override;
    void triggerTransition(EWidgetStateID source, EWidgetStateID target) override;
    void triggerValidate(unsigned int player) override;
    void assetNotify(const QK_MenuAsset* asset) override;

    // Binds the cover to a song (null unbinds); with `needPreview` the
    // song's preview is prefetched while bound.
    virtual void setAssociatedAlbum(QK_SongDatabaseEntry* entry, int needPreview);
    virtual QK_SongDatabaseEntry* getAssociatedAlbum() const { return m_databaseEntry; }
    virtual void requestExpandData();
    virtual void releaseExpandData();
    void updateStarState();
    void updateTexts();
    // Whether the picture itself (not a stand-in) went onto the target.
    bool patch(const QK_MenuAsset* asset, Actor* target);
    void manageMenuAssetCover();
    void updateMenuAssetCover();
    // Whether the online floor plays this song with more than the margin
    // left: `now` and `songEnd` are console seconds, kept as doubles.
    static bool floorSongStillJoinable(f64 songEnd, f64 now) { return now < songEnd - s_floorJoinMargin; }
    bool isCurrentlyOnGVX() const;

    QK_SongDatabaseEntry* m_databaseEntry = nullptr;
    QK_MenuAsset* m_menuAssetCover = nullptr;
    QK_MenuAsset* m_menuAssetCoach = nullptr;
    QK_MenuAsset* m_menuAssetBkg = nullptr;
    Actor* m_targetCoach = nullptr;
    Actor* m_targetBkg = nullptr;
    Actor* m_targetCover = nullptr;
    s32 m_needPreview = 1;
    s32 m_locked_GVX = 0;
    s32 m_isNew = 0;
    s32 m_getCoverAssetFromPage = 0;
    s32 m_mustCheckAssetFromPage = 0;

private:
    void showDefault(Actor* target, u32 type, const char* name);
    void releaseCoverAsset();
};

class QK_UIWidgetGroupMenu_CoverAlbum_Template : public QK_UIWidgetGroupMenu_Cover_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverAlbum_Template, QK_UIWidgetGroupMenu_Cover_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_CoverAlbum::GetClassCRCStatic(); }
};

} // namespace QAN
