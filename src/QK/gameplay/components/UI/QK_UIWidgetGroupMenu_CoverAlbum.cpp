/*
 * Binds a song to an album cover and keeps its texts, pictures, preview music and star display in
 * line with it. The cover picture comes from the main carousel page or from the asset manager, as
 * decided in onElementsReady; the coach and background pictures are requested separately. Pictures
 * reach the actors through patch, which runs on setup, on notification and, for a page picture
 * that was not ready, from Update. Reaching the highlight starts the preview, and validation
 * announces the song before the base class acts. A locked cover skips texts, expand requests,
 * preview and validation.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverAlbum.h"

#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Main.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverAlbum)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverAlbum_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverAlbum, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverAlbum_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_CoverAlbum_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_CoverAlbum();
}

namespace
{
const QK_SongDescTemplate* descOf(const QK_SongDatabaseEntry* entry)
{
    return entry ? entry->getDescriptor() : nullptr;
}

Actor* firstElement(const QK_UIWidgetGroup& group, const char* flag)
{
    vector<Actor*> found;
    group.getElementsByFlag(String8(flag), found);
    return found.empty() ? nullptr : found[0];
}
} // namespace

QK_UIWidgetGroupMenu_CoverAlbum::~QK_UIWidgetGroupMenu_CoverAlbum() = default;

void QK_UIWidgetGroupMenu_CoverAlbum::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_Cover);
    QAN_SERIALIZE_MEMBER(m_locked_GVX);
}

void QK_UIWidgetGroupMenu_CoverAlbum::onElementsReady()
{
    QK_UIWidgetGroupMenu_Cover::onElementsReady();
    m_targetCover = firstElement(*this, "standardCover");
    m_targetCoach = firstElement(*this, "expandCover");
    m_targetBkg = firstElement(*this, "bkgCover");
    // A song may have been bound before the elements were ready, so its texts and the pictures
    // already held are applied again here.
    updateTexts();
    showDefault(m_targetCover, MenuAssetType_Cover, "prepare");
    Actor* page = getParentPage();
    // This flag decides who looks after the cover picture: on a main carousel page it is borrowed
    // from the page, elsewhere this cover requests and releases it.
    m_getCoverAssetFromPage = page && page->GetComponent<QK_UIPage_CVF_Main>() ? 1 : 0;
    if (!m_getCoverAssetFromPage)
        patch(m_menuAssetCover, m_targetCover);
    patch(m_menuAssetCoach, m_targetCoach);
    patch(m_menuAssetBkg, m_targetBkg);
}

void QK_UIWidgetGroupMenu_CoverAlbum::onStartDestroy()
{
    // A bound song's prefetch and the pictures held go with the cover.
    setAssociatedAlbum(nullptr, 0);
    releaseExpandData();
    QK_UIWidgetGroupMenu_Cover::onStartDestroy();
}

// A missing manager, default picture or target leaves the actor as it was.
void QK_UIWidgetGroupMenu_CoverAlbum::showDefault(Actor* target, u32 type, const char* name)
{
    const QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    const QK_MenuAsset* stand = assets ? assets->getDefaultAsset(MenuAssetType(type), name) : nullptr;
    if (stand && target)
        stand->patchActor(target, MenuAssetLayer_None);
}

// ---------------------------------------------------------------- song

void QK_UIWidgetGroupMenu_CoverAlbum::setAssociatedAlbum(QK_SongDatabaseEntry* entry, int needPreview)
{
    QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr();
    // The fields still describe the previous song here, and unloading its prefetch needs them, so
    // they are overwritten only afterwards.
    if (entry != m_databaseEntry && music)
    {
        // Unbinding lets the previous song's prefetch go too: a cover that
        // only ever changed songs would otherwise keep one per song shown.
        if (m_databaseEntry && m_needPreview)
            music->unloadPreviewPrefetch(m_databaseEntry);
        if (entry && needPreview)
            music->loadPreviewPrefetch(entry);
    }
    m_needPreview = needPreview;
    m_databaseEntry = entry;
    // Both calls read m_databaseEntry, so they must follow its assignment. With a null entry the
    // texts stay as they are, while a picture this cover requested itself gives way to the
    // default.
    updateTexts();
    manageMenuAssetCover();
    if (!descOf(entry))
        return;
    const QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    m_isNew = stats && stats->isNewSong(entry, SongGameMode_Max) ? 1 : 0;
    if (m_getCoverAssetFromPage)
        if (QK_UIPage_CVF_Main* page = getParentPage() ? getParentPage()->GetComponent<QK_UIPage_CVF_Main>() : nullptr)
        {
            // The page may hand over a picture that cannot be shown yet. The flag then makes
            // Update retry through updateMenuAssetCover until the patch succeeds.
            m_menuAssetCover = page->getMenuAssetFromSongID(descOf(entry)->getUniqueSongID());
            if (m_menuAssetCover && !patch(m_menuAssetCover, m_targetCover))
                m_mustCheckAssetFromPage = 1;
        }
}

void QK_UIWidgetGroupMenu_CoverAlbum::updateTexts()
{
    const QK_SongDescTemplate* desc = descOf(m_databaseEntry);
    if (!desc || m_locked_GVX)
        return;
    updateLabel(String8("artist"), desc->m_artist);
    updateLabel(String8("title"), desc->m_title);
    updateLabel(String8("titleExpand"), desc->m_title);
}

// Relies on m_isNew, which setAssociatedAlbum works out, so the song must be bound first. A new
// song shows no numbers. With a best of 3 out of 5 the labels read 3 and /5 and IS_PLAYED_STARS
// plays; with 5 out of 5, IS_PLAYED_ALL_STARS plays after it.
void QK_UIWidgetGroupMenu_CoverAlbum::updateStarState()
{
    if (m_isNew)
    {
        updateLabel(String8("starCounter"), String8(""));
        updateLabel(String8("starTotal"), String8(""));
        playUITapeLabel(String8("IS_MAP_NEW"), false);
        return;
    }
    const QK_SongDescTemplate* desc = descOf(m_databaseEntry);
    const QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    if (!desc || !stats)
        return;
    const u32 best = stats->getSongMaxStars(desc->getUniqueSongID(), SongGameMode_Max);
    const u32 total = stats->getSongTotalMaxStars(desc->getUniqueSongID());
    String8 counter;
    counter.setTextFormat("%u", best);
    String8 outOf;
    outOf.setTextFormat("/%u", total);
    updateLabel(String8("starCounter"), counter);
    updateLabel(String8("starTotal"), outOf);
    playUITapeLabel(String8("IS_PLAYED_STARS"), false);
    if (best == total)
        playUITapeLabel(String8("IS_PLAYED_ALL_STARS"), false);
}

// ---------------------------------------------------------------- pictures

void QK_UIWidgetGroupMenu_CoverAlbum::releaseCoverAsset()
{
    // The pointer is dropped even when there is no manager to take the picture back, so a later
    // call finds nothing to release.
    if (m_menuAssetCover)
        if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
            assets->releaseMenuAsset(m_menuAssetCover, this);
    m_menuAssetCover = nullptr;
}

// A picture borrowed from the page is not this cover's to release, hence the early return.
// Otherwise the old picture is given back first, and the default shows until the new song's
// picture is patched in.
void QK_UIWidgetGroupMenu_CoverAlbum::manageMenuAssetCover()
{
    if (m_getCoverAssetFromPage)
        return;
    releaseCoverAsset();
    showDefault(m_targetCover, MenuAssetType_Cover, "default");
    const QK_SongDescTemplate* desc = descOf(m_databaseEntry);
    if (QK_MenuAssetsManager* assets = desc ? QK_MenuAssetsManager::s_instance : nullptr)
        m_menuAssetCover = assets->requestMenuAsset(desc->getUniqueSongID(), MenuAssetType_Cover, this,
                                                    StringID("default"));
}

// patch stands last in the test, so it runs only while a page picture is still waiting. If it
// fails again, the flag stays set for the next update.
void QK_UIWidgetGroupMenu_CoverAlbum::updateMenuAssetCover()
{
    if (m_getCoverAssetFromPage && m_mustCheckAssetFromPage && m_menuAssetCover &&
        patch(m_menuAssetCover, m_targetCover))
        m_mustCheckAssetFromPage = 0;
}

bool QK_UIWidgetGroupMenu_CoverAlbum::patch(const QK_MenuAsset* asset, Actor* target)
{
    if (!asset || !target)
        return false;
    const bool isCover = asset->getType() == MenuAssetType_Cover;
    switch (asset->getStatus())
    {
    case MenuAssetStatus_Preparing:
        if (isCover)
            showDefault(target, MenuAssetType_Cover, "prepare");
        else if (asset->getTag() == StringID("background") && m_targetCover)
            // The background shows the cover picture while its own loads.
            QK_MenuAsset::patchTextureActorFromActor(target, m_targetCover);
        else
            showDefault(target, MenuAssetType_Expands, "prepare");
        return false;
    case MenuAssetStatus_Ready:
        // Once the coach picture is ready, a background still borrowing the cover picture is
        // switched to the prepare picture. A background that already has its own picture fails the
        // test and is left alone.
        if (asset->getTag() == StringID("coach") && m_targetBkg && m_targetCover &&
            QK_MenuAsset::isActorPatchedFromActor(m_targetBkg, m_targetCover))
            showDefault(m_targetBkg, MenuAssetType_Expands, "prepare");
        return asset->patchActor(target, MenuAssetLayer_None);
    case MenuAssetStatus_Broken:
        showDefault(target, isCover ? MenuAssetType_Cover : MenuAssetType_Expands, "broken");
        return false;
    default:
        return false;
    }
}

// Coach and background share MenuAssetType_Expands, so the tag is what tells them apart; a picture
// of that type with another tag is ignored.
void QK_UIWidgetGroupMenu_CoverAlbum::assetNotify(const QK_MenuAsset* asset)
{
    if (!asset)
        return;
    if (asset->getType() == MenuAssetType_Cover)
        patch(asset, m_targetCover);
    else if (asset->getTag() == StringID("coach"))
        patch(asset, m_targetCoach);
    else if (asset->getTag() == StringID("background"))
        patch(asset, m_targetBkg);
}

// Releasing first lets this be called again for a new song, since setAssociatedAlbum does not
// touch the expand pictures.
void QK_UIWidgetGroupMenu_CoverAlbum::requestExpandData()
{
    releaseExpandData();
    const QK_SongDescTemplate* desc = descOf(m_databaseEntry);
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    if (!desc || m_locked_GVX || !assets)
        return;
    m_menuAssetCoach = assets->requestMenuAsset(desc->getUniqueSongID(), MenuAssetType_Expands, this, StringID("coach"));
    m_menuAssetBkg =
            assets->requestMenuAsset(desc->getUniqueSongID(), MenuAssetType_Expands, this, StringID("background"));
    if (m_menuAssetCoach && m_menuAssetBkg)
    {
        assets->setMenuAssetTag(m_menuAssetCoach, StringID("coach"));
        assets->setMenuAssetTag(m_menuAssetBkg, StringID("background"));
    }
}

void QK_UIWidgetGroupMenu_CoverAlbum::releaseExpandData()
{
    if (!m_menuAssetCoach || !m_menuAssetBkg || m_locked_GVX)
        return;
    if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
    {
        assets->releaseMenuAsset(m_menuAssetCoach, this);
        assets->releaseMenuAsset(m_menuAssetBkg, this);
    }
    // Cleared so that a second call, such as the one requestExpandData makes, finds nothing to
    // release.
    m_menuAssetCoach = nullptr;
    m_menuAssetBkg = nullptr;
    showDefault(m_targetCoach, MenuAssetType_Expands, "default");
    showDefault(m_targetBkg, MenuAssetType_Expands, "default");
}

// ---------------------------------------------------------------- preview and validation

void QK_UIWidgetGroupMenu_CoverAlbum::Update(f32 dt)
{
    QK_UIWidgetGroupMenu_Cover::Update(dt);
    updateMenuAssetCover();
}

void QK_UIWidgetGroupMenu_CoverAlbum::triggerTransition(EWidgetStateID source, EWidgetStateID target)
{
    QK_UIWidgetGroupMenu_Cover::triggerTransition(source, target);
    // The preview starts only on the way from Focused to Highlighted, so coming back from Selected
    // to Highlighted does not restart it.
    if (source == ST_Focused && target == ST_Highlighted && !m_locked_GVX && m_needPreview && descOf(m_databaseEntry))
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
            music->startPreview(m_databaseEntry);
}

bool QK_UIWidgetGroupMenu_CoverAlbum::isCurrentlyOnGVX() const
{
    // The online floor's playlist is never ready in this build: no song is
    // being danced there, so the join question never opens.
    return false;
}

// An empty or locked cover ignores the validation altogether. Otherwise the listeners and the
// music manager get the song before the base class's validation runs, so whatever that sets off
// finds the choice already announced.
void QK_UIWidgetGroupMenu_CoverAlbum::triggerValidate(unsigned int player)
{
    if (!descOf(m_databaseEntry) || m_locked_GVX)
        return;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        QK_UIEventAlbumSelected chosen;
        chosen.m_databaseEntry = m_databaseEntry;
        chosen.m_isRecommended = m_isRecommended;
        modules->broadcastEvent(&chosen);
    }
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->enterPreLobby(m_databaseEntry);
    QK_UIWidgetGroupMenu_Cover::triggerValidate(player);
}

} // namespace QAN
