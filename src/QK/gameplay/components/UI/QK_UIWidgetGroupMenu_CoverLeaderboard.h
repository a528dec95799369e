#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"

namespace QAN
{

class QK_MenuAsset;
class QK_SongDatabaseEntry;

// The leaderboard's cover: only a picture of the shown song in its mode
// (the page writes the mode and difficulty texts on its elements).
class QK_UIWidgetGroupMenu_CoverLeaderboard : public QK_UIWidgetGroupMenu_Cover, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverLeaderboard, QK_UIWidgetGroupMenu_Cover)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIWidgetGroupMenu_CoverLeaderboard() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onBecomeInactive() override;
    void onStartDestroy() override;
    void onElementsReady() override;
    void assetNotify(const QK_MenuAsset* asset) override;

    // Drops the picture held and asks for the song's in that mode; null
    // keeps the default picture.
    void setAssociatedCover(const QK_SongDatabaseEntry* song, SongGameMode mode);
    void setDefaultAsset();

    QK_MenuAsset* m_menuAssetCover = nullptr;
    Actor* m_targetCover = nullptr;

private:
    void showDefault(const char* name);
    void releaseCoverAsset();
};

class QK_UIWidgetGroupMenu_CoverLeaderboard_Template : public QK_UIWidgetGroupMenu_Cover_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverLeaderboard_Template, QK_UIWidgetGroupMenu_Cover_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_CoverLeaderboard::GetClassCRCStatic(); }
};

} // namespace QAN
