/*
 * Offers a game mode through one song drawn at random and starts that mode when the cover is
 * validated. setAssociatedData draws m_songEntry, and the labels, picture, preview and launch all
 * follow from it. The picture can be applied from onElementsReady or from assetNotify, whichever
 * finds both the asset and its target. triggerValidate either goes straight to startMode or puts a
 * question first, in which case the closing callback resumes through configureGameManager. The
 * song and its prefetched preview outlive releaseAssociatedData, and go when another mode is bound
 * or the cover is destroyed.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverGameMode.h"

#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SongGameModeLocale.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/Log.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/trc/TRCMessage_Base.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverGameMode)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverGameMode_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverGameMode, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverGameMode_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_CoverGameMode_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_CoverGameMode();
}

QK_UIWidgetGroupMenu_CoverGameMode::~QK_UIWidgetGroupMenu_CoverGameMode() = default;

void QK_UIWidgetGroupMenu_CoverGameMode::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_Cover);
}

u32 QK_UIWidgetGroupMenu_CoverGameMode::modeFlags(SongGameMode mode)
{
    switch (mode)
    {
    case SongGameMode_OnStage: return 0x20;
    case SongGameMode_Battle: return 0x10;
    case SongGameMode_PartyMaster: return 0x04;
    case SongGameMode_Mashup: return 0x02;
    // Zero makes setAssociatedData skip the query, so the list stays empty and no song is drawn.
    default: return 0;
    }
}

// Covers the same four modes as modeFlags. A mode added to only one of the two would either draw a
// song it cannot start or start without a song.
EGameModule QK_UIWidgetGroupMenu_CoverGameMode::moduleFor(SongGameMode mode)
{
    switch (mode)
    {
    case SongGameMode_Mashup: return EGameModule_GP_MashUp;
    case SongGameMode_PartyMaster: return EGameModule_GP_PartyMaster;
    case SongGameMode_Battle: return EGameModule_GP_Battle;
    case SongGameMode_OnStage: return EGameModule_GP_OSC;
    default: return EGameModule_Max;
    }
}

// ---------------------------------------------------------------- binding

void QK_UIWidgetGroupMenu_CoverGameMode::setAssociatedData(SongGameMode mode)
{
    m_gameMode = mode;
    if (mode == SongGameMode_Max)
        return;
    QK_SongDatabaseEntryRefPtrList songs;
    const u32 flags = modeFlags(mode);
    if (QK_SongDatabase* database = QK_SongDatabase::getptr(); database && flags)
        database->fillSongEntryList(songs, flags, 0, 0, SongVersion_Any, SGM_Status_Available, 0, 0);
    // The old preview is unloaded while m_songEntry still points at its song; after the reset
    // below there would be nothing left to name it by.
    QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr();
    if (m_songEntry && music)
        music->unloadPreviewPrefetch(m_songEntry);
    m_songEntry = nullptr;
    // For five songs the bounds passed are 0 and 4. The empty test matters because a size of 0
    // minus 1 would wrap to 4294967295.
    if (!songs.empty())
        m_songEntry = songs[Seeder::getSharedSeeder().GetU32(0, u32(songs.size()) - 1)];
    // m_songEntry may stay null from here on, for a mode without songs, so later users test it
    // again.
    const QK_SongDescTemplate* desc = m_songEntry ? m_songEntry->getDescriptor() : nullptr;
    if (!desc)
        return;
    updateLabel(String8("artist"), desc->m_artist);
    updateLabel(String8("title"), desc->m_title);
    updateLabel(String8("titleExpand"), desc->m_title);
    updateLocalisedLabel(String8("TXT_MAP_MODE"), getSongGameModeLocale(mode, 0, 0));
    const QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    // The && binds before the ?:, so the flag is 1 only when the stats manager exists and reports
    // the song as new for this mode.
    m_isNew = stats && stats->isNewSong(m_songEntry, mode) ? 1 : 0;
    // The previous picture goes back before the member is overwritten, since the member is what
    // releaseCoverAsset hands to the manager.
    releaseCoverAsset();
    if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
        m_menuAssetCover = assets->requestMenuAsset(desc->getUniqueSongID(), MenuAssetType_Cover, this,
                                                    StringID(mode == SongGameMode_PartyMaster ? "partymaster" : "default"));
    // Paired with the unload at the next binding or in onStartDestroy.
    if (music)
        music->loadPreviewPrefetch(m_songEntry);
    QAN_LOG_INFO("game-mode cover: mode %d shows \"%s\"", s32(mode), desc->getMapName().cStr());
}

void QK_UIWidgetGroupMenu_CoverGameMode::releaseAssociatedData()
{
    // Gives up the picture and the mode but not the song. With the mode at SongGameMode_Max,
    // moduleFor returns EGameModule_Max and a validation does nothing.
    releaseCoverAsset();
    m_gameMode = SongGameMode_Max;
}

void QK_UIWidgetGroupMenu_CoverGameMode::updateStarState()
{
    if (m_isNew)
        playUITapeLabel(String8("IS_MAP_NEW"), false);
    // Both star labels are blanked, so a mode's cover shows neither a count nor a total.
    updateLabel(String8("starCounter"), String8(""));
    updateLabel(String8("starTotal"), String8(""));
}

void QK_UIWidgetGroupMenu_CoverGameMode::onStartDestroy()
{
    // This keeps m_songEntry, so the preview can still be unloaded just below.
    releaseAssociatedData();
    if (m_songEntry)
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
            music->unloadPreviewPrefetch(m_songEntry);
    m_songEntry = nullptr;
    QK_UIWidgetGroupMenu_Cover::onStartDestroy();
}

// ---------------------------------------------------------------- pictures

void QK_UIWidgetGroupMenu_CoverGameMode::onElementsReady()
{
    QK_UIWidgetGroupMenu_Cover::onElementsReady();
    vector<Actor*> found;
    getElementsByFlag(String8("standardCover"), found);
    // Only the first flagged element receives the picture; without one, patch returns early.
    m_targetCover = found.empty() ? nullptr : found[0];
    // The mode's name comes with a drawn song: a mode without songs shows
    // none rather than the cover's own label twice.
    if (!m_songEntry)
        updateLabel(String8("TXT_MAP_MODE"), String8(""));
    // An asset bound before the elements were ready had no target to go onto, so it is applied
    // now.
    if (m_menuAssetCover)
        patch(m_menuAssetCover);
}

void QK_UIWidgetGroupMenu_CoverGameMode::showDefault(const char* name)
{
    const QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    const QK_MenuAsset* stand = assets ? assets->getDefaultAsset(MenuAssetType_Cover, name) : nullptr;
    if (stand && m_targetCover)
        stand->patchActor(m_targetCover, MenuAssetLayer_None);
}

void QK_UIWidgetGroupMenu_CoverGameMode::releaseCoverAsset()
{
    if (m_menuAssetCover)
        if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
            assets->releaseMenuAsset(m_menuAssetCover, this);
    // Cleared even when the manager is gone, so a second release does nothing.
    m_menuAssetCover = nullptr;
}

void QK_UIWidgetGroupMenu_CoverGameMode::patch(const QK_MenuAsset* asset)
{
    if (!asset || !m_targetCover)
        return;
    switch (asset->getStatus())
    {
    case MenuAssetStatus_Preparing: showDefault("prepare"); break;
    case MenuAssetStatus_Ready: asset->patchActor(m_targetCover, MenuAssetLayer_None); break;
    case MenuAssetStatus_Broken: showDefault("broken"); break;
    default: break;
    }
}

void QK_UIWidgetGroupMenu_CoverGameMode::assetNotify(const QK_MenuAsset* asset)
{
    if (asset && asset->getType() == MenuAssetType_Cover)
        patch(asset);
}

// ---------------------------------------------------------------- preview and validation

void QK_UIWidgetGroupMenu_CoverGameMode::triggerTransition(EWidgetStateID source, EWidgetStateID target)
{
    QK_UIWidgetGroupMenu_Cover::triggerTransition(source, target);
    const QK_SongDescTemplate* desc = m_songEntry ? m_songEntry->getDescriptor() : nullptr;
    if (source != ST_Focused || target != ST_Highlighted || !desc)
        return;
    QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr();
    if (!music)
        return;
    // Only the first related album is used. If the database does not find it, `preview` becomes
    // null and nothing plays, rather than the song itself.
    QK_SongDatabaseEntry* preview = m_songEntry;
    // A song of an album is previewed through the album it belongs to.
    if (!desc->m_relatedAlbums.empty())
        if (const QK_SongDatabase* database = QK_SongDatabase::getptr())
            preview = database->getSongEntry(desc->m_relatedAlbums[0], SongGameMode_Max, SongVersion_Any);
    if (preview)
        music->startPreview(preview);
}

void QK_UIWidgetGroupMenu_CoverGameMode::triggerValidate(unsigned int player)
{
    // Kept in a member because startMode needs it, possibly only after the question has been
    // answered.
    m_moduleToActivtate = moduleFor(m_gameMode);
    if (m_moduleToActivtate == EGameModule_Max)
        return;
    // A mode with no song still goes through the base validation, but the game manager's module
    // and song are left as they were.
    if (!m_songEntry)
    {
        QK_UIWidgetGroupMenu_Cover::triggerValidate(player);
        return;
    }
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    // Mash-up and on-stage go straight to startMode, even during the free mode.
    if (sweat && sweat->isActive() && sweat->isFreeMode() &&
        (m_moduleToActivtate == EGameModule_GP_Battle || m_moduleToActivtate == EGameModule_GP_PartyMaster))
    {
        TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
        if (TRCMessage_Base* question =
                    messages ? messages->addGameplayMessage(ErrorContext(Gam_Sweat_TerminateFreeMode), 1) : nullptr)
        {
            // The callback receives the cover but not the player, so the player is remembered for
            // configureGameManager.
            m_playerTrigger = player;
            question->setOnCloseCallback(&QK_UIWidgetGroupMenu_CoverGameMode::onClosePopUpCoverGameMode, this);
        }
        return;
    }
    startMode(player);
}

// Needs a non-null m_songEntry, which is dereferenced below, and m_moduleToActivtate already set.
// Both callers check the song first.
void QK_UIWidgetGroupMenu_CoverGameMode::startMode(unsigned int player)
{
    // The party master's module is made on the first pick of its mode, so
    // the lobby's switch finds it ready.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->makeOfferedModule(m_moduleToActivtate);
    if (QK_GameManager* game = QK_GameManager::getptr())
    {
        game->setCurrentGameplayModule(m_moduleToActivtate);
        game->setCurrentSongEntry(m_songEntry, 0);
        if (const QK_SongDescTemplate* desc = m_songEntry->getDescriptor())
        {
            game->setCurrentSongMapName(desc->getMapName());
            QAN_LOG_INFO("game-mode cover: module %d with \"%s\"", s32(m_moduleToActivtate), desc->getMapName().cStr());
        }
    }
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
        sweat->selectMetFromModeFree(m_songEntry, QK_GameManager::gameplayModuleToSongGameMode(m_moduleToActivtate));
    // Comes last so that whatever the base validation leads to finds the module and song already
    // in place.
    QK_UIWidgetGroupMenu_Cover::triggerValidate(player);
}

void QK_UIWidgetGroupMenu_CoverGameMode::onClosePopUpCoverGameMode(const StringID& /*id*/, TRCMessage_Base* message,
                                                                   void* cover)
{
    // The answer and the error context are read before the message is removed, so the message is
    // not touched afterwards.
    const Trc_Answer answer = message ? message->getAnswer() : Answer_None;
    const bool leaveFitness = message && message->m_ErrorContext == ErrorContext(Gam_Sweat_TerminateFreeMode);
    if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr())
        messages->removeGameplayMessage(message, 1);
    // The right button is the one that agrees to leave; with another answer the free mode goes on
    // and no mode starts.
    if (cover && leaveFitness && answer == Answer_RightButton)
        static_cast<QK_UIWidgetGroupMenu_CoverGameMode*>(cover)->configureGameManager();
}

void QK_UIWidgetGroupMenu_CoverGameMode::configureGameManager()
{
    // The fitness session is switched off before startMode runs, so the selection made there no
    // longer sees it active.
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
    {
        sweat->setFreeMode(false);
        sweat->setTimerActive(false);
        sweat->setActive(false);
    }
    // Calls startMode directly rather than triggerValidate, so the question is not asked twice.
    if (m_songEntry)
        startMode(m_playerTrigger);
}

} // namespace QAN
