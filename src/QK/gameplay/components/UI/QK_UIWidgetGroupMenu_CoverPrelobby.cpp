/*
 * Shows one song's picture on the "standardCover" element and serializes the song, mode and id
 * fields that describe the cover. setAssociatedCover gives back the picture held and requests
 * another, with this object as the client to be notified. Since the elements and the picture
 * become ready independently, onElementsReady and assetNotify both try to patch the picture onto
 * the target.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverPrelobby.h"

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverPrelobby, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverPrelobby_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverPrelobby)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverPrelobby_Template)

QK_UIWidgetGroupMenu_CoverPrelobby::~QK_UIWidgetGroupMenu_CoverPrelobby()
{
    releaseCoverPicture();
}

void QK_UIWidgetGroupMenu_CoverPrelobby::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_Cover);
    QAN_SERIALIZE_MEMBER(m_specifySong);
    QAN_SERIALIZE_MEMBER(m_songName);
    QAN_SERIALIZE_MEMBER(m_specifyGameMode);
    // The enum travels through an s32 so that a value read can be range-checked before it is cast
    // into m_gameMode.
    s32 module = s32(m_gameMode);
    QAN_SERIALIZE_MEMBER(module);
    if (serializer->isReading())
    {
        // EGameModule_Max itself passes, being the member's default; a value such as -1 is
        // rejected and replaced by it.
        if (module < 0 || module > s32(EGameModule_Max))
        {
            serializer->rejectValue("game module outside 0..19");
            module = s32(EGameModule_Max);
        }
        m_gameMode = EGameModule(module);
    }
    QAN_SERIALIZE_MEMBER(m_prelobbyId);
}

void QK_UIWidgetGroupMenu_CoverPrelobby::onStartDestroy()
{
    // This clears m_menuAssetCover, so the destructor's later call finds nothing left to release.
    releaseCoverPicture();
    QK_UIWidgetGroupMenu_Cover::onStartDestroy();
}

void QK_UIWidgetGroupMenu_CoverPrelobby::onElementsReady()
{
    QK_UIWidgetGroupMenu_Cover::onElementsReady();
    vector<Actor*> found;
    getElementsByFlag(String8("standardCover"), found);
    m_targetCover = found.empty() ? nullptr : found[0];
    const QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    // The default picture goes on first, and the patch below replaces it only if the song's
    // picture is already ready.
    if (const QK_MenuAsset* stand = assets && m_targetCover ? assets->getDefaultAsset(MenuAssetType_Cover, "default") : nullptr)
        stand->patchActor(m_targetCover, MenuAssetLayer_None);
    patchCoverPicture(m_menuAssetCover);
}

void QK_UIWidgetGroupMenu_CoverPrelobby::setAssociatedCover(QK_SongDatabaseEntry* entry, SongGameMode /*mode*/)
{
    // The old request is dropped even when the entry is null or has no descriptor;
    // m_menuAssetCover then stays null.
    releaseCoverPicture();
    const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
    if (QK_MenuAssetsManager* assets = song ? QK_MenuAssetsManager::s_instance : nullptr)
        m_menuAssetCover = assets->requestMenuAsset(song->getUniqueSongID(), MenuAssetType_Cover, this, StringID("default"));
}

void QK_UIWidgetGroupMenu_CoverPrelobby::releaseCoverPicture()
{
    // The release names the same client as the request did.
    if (m_menuAssetCover)
        if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
            assets->releaseMenuAsset(m_menuAssetCover, this);
    m_menuAssetCover = nullptr;
}

void QK_UIWidgetGroupMenu_CoverPrelobby::patchCoverPicture(const QK_MenuAsset* asset)
{
    if (asset && m_targetCover && asset->getStatus() == MenuAssetStatus_Ready)
        asset->patchActor(m_targetCover, MenuAssetLayer_None);
}

void QK_UIWidgetGroupMenu_CoverPrelobby::assetNotify(const QK_MenuAsset* asset)
{
    // Only the picture currently held is accepted, so a late notice for a replaced one cannot
    // overwrite the new song's.
    if (asset && asset == m_menuAssetCover)
        patchCoverPicture(asset);
}

ActorComponent* QK_UIWidgetGroupMenu_CoverPrelobby_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_CoverPrelobby();
}

} // namespace QAN
