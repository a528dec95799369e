#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_UpdateStart.h"

#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Start.h"
#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "core/Log.h"
#include "core/strings/StringID.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_UpdateStart::init()
{
    if (auto* start = dynamic_cast<QK_GS_Start*>(m_gameScreen))
        start->m_goingToAttract = 0;
    m_validated = false;
    // The title stands in for the song selection: each return to it rebuilds
    // the suggestions, once the game manager has built the first ones.
    QK_ContentAdvisor* advisor = QK_ContentAdvisor::get();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (advisor && advisor->m_nbPlayers != -1 && songs && songs->isReady())
        advisor->buildContent();
    return QK_GSS_UpdatePage::init();
}

QK_SongDatabaseEntry* QK_GSS_UpdateStart::findFirstDiscSong()
{
    const QK_SongDatabase* database = QK_SongDatabase::getptr();
    if (!database)
        return nullptr;
    for (QK_SongDatabaseEntry* entry : database->getSongs())
        if (entry && entry->getSongVersion() == SongVersion_Sku && entry->getDescriptor())
            return entry;
    return nullptr;
}

void QK_GSS_UpdateStart::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    QK_GSS_UpdatePage::receiveInput(player, padType, value, action);
    if (m_validated || action.getId() != MENU_VALID_ACTION || player != PLAYER_0 || !m_gameScreen ||
        !m_gameScreen->connectionExists("next"))
        return;
    QK_GameManager* game = QK_GameManager::getptr();
    QK_SongDatabaseEntry* song = findFirstDiscSong();
    if (!game || !song)
    {
        QAN_LOG_WARNING("title: no song on the disc to dance; the title stays");
        return;
    }
    game->setCurrentSongEntry(song, 0);
    game->setCurrentSongMapName(song->getDescriptor()->getMapName());
    game->setCurrentGameplayModule(EGameModule_GP_Classic);
    // As the lobby does for a player who picks none: each connected player
    // dances with the default card of his slot, which the recap books.
    for (u32 i = 0; i < game->getPlayerCount(); ++i)
    {
        const QK_Player& connected = game->getPlayerByIndex(i);
        if (connected.m_playerId != PLAYER_NONE && !game->getDancercard(connected.m_dancercardID))
            game->linkPlayerToDefaultDancercard(connected.m_playerId);
    }
    QAN_LOG_INFO("title: PLAYER_0 validated; song \"%s\" in the classic mode",
                 song->getDescriptor()->getMapName().cStr());
    m_validated = true;
    // As the lobby does at launch: the menu music fades out under the song.
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->stopMusic();
    // As the lobby does: the chosen gameplay module starts loading the song.
    m_gameScreen->prepareConnection("next");
}

EGSState_ReturnValue QK_GSS_UpdateStart::process(f32 dt)
{
    // The dance behind "next" is prepared once chosen, and taken when ready.
    if (m_validated && !m_connectionValidated && m_gameScreen->isConnectionReady("next", 0))
    {
        processConnection(String8("next"), false);
        m_inputReturnValue = EGSState_ReturnSuccess;
    }
    return QK_GSS_UpdatePage::process(dt);
}

} // namespace QAN
