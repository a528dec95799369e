#pragma once

#include "QK/gameplay/Managers/EGameModule.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"

namespace QAN
{

class QK_SongDatabaseEntry;

// A song cover of a version: the song by name, the game module it is
// played on, and the picture of the song in that mode, shown on its
// "standardCover" element (the default picture until it is ready).
class QK_UIWidgetGroupMenu_CoverPrelobby : public QK_UIWidgetGroupMenu_Cover, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverPrelobby, QK_UIWidgetGroupMenu_Cover)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIWidgetGroupMenu_CoverPrelobby() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onStartDestroy() override;
    void onElementsReady() override;
    void assetNotify(const QK_MenuAsset* asset) override;

    void setSongName(const String8& name) { m_songName = name; }
    virtual void setAssociatedCover(QK_SongDatabaseEntry* entry, SongGameMode mode);

    s32 m_specifySong = 0;
    String8 m_songName;
    s32 m_specifyGameMode = 0;
    EGameModule m_gameMode = EGameModule_Max;
    s32 m_prelobbyId = -1;
    QK_MenuAsset* m_menuAssetCover = nullptr;
    Actor* m_targetCover = nullptr;

private:
    void releaseCoverPicture();
    void patchCoverPicture(const QK_MenuAsset* asset);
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
