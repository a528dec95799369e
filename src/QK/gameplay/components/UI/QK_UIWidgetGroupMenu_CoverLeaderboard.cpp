/*
 * Shows a song's cover picture on a leaderboard widget, leaving the asset work to
 * QK_MenuAssetPatch. The target actor is found once the elements are ready, a picture is requested
 * per song and mode, and notifications refresh it by status. The asset is held in m_menuAssetCover
 * and released when the widget goes inactive or is destroyed.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverLeaderboard.h"

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetPatch.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverLeaderboard)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverLeaderboard_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverLeaderboard, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverLeaderboard_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_CoverLeaderboard_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_CoverLeaderboard();
}

QK_UIWidgetGroupMenu_CoverLeaderboard::~QK_UIWidgetGroupMenu_CoverLeaderboard() = default;

void QK_UIWidgetGroupMenu_CoverLeaderboard::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_Cover);
}

void QK_UIWidgetGroupMenu_CoverLeaderboard::onElementsReady()
{
    QK_UIWidgetGroupMenu_Cover::onElementsReady();
    // Looked up after the base has handled its elements, and reused by the default picture, the
    // song request and the notifications.
    m_targetCover = QK_MenuAssetPatch::coverTarget(*this);
}

void QK_UIWidgetGroupMenu_CoverLeaderboard::setDefaultAsset()
{
    QK_MenuAssetPatch::showDefault(m_targetCover, MenuAssetType_Cover, "default");
}

void QK_UIWidgetGroupMenu_CoverLeaderboard::setAssociatedCover(const QK_SongDatabaseEntry* song, SongGameMode mode)
{
    QK_MenuAssetPatch::requestSongCover(m_menuAssetCover, this, m_targetCover, song, mode);
}

void QK_UIWidgetGroupMenu_CoverLeaderboard::assetNotify(const QK_MenuAsset* asset)
{
    QK_MenuAssetPatch::showByStatus(asset, m_targetCover, MenuAssetType_Cover);
}

void QK_UIWidgetGroupMenu_CoverLeaderboard::onBecomeInactive()
{
    // Nothing here requests the picture again on reactivation, so setAssociatedCover has to be
    // called anew.
    QK_MenuAssetPatch::release(m_menuAssetCover, this);
    QK_UIWidgetGroupMenu_Cover::onBecomeInactive();
}

void QK_UIWidgetGroupMenu_CoverLeaderboard::onStartDestroy()
{
    // Repeated for a cover destroyed while it still holds a picture, before the base begins its
    // own teardown.
    QK_MenuAssetPatch::release(m_menuAssetCover, this);
    QK_UIWidgetGroupMenu_Cover::onStartDestroy();
}

} // namespace QAN
