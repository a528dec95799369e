#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_UpdateCoverflow.h"

#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "core/Log.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_UpdateCoverflow::init()
{
    // Each return to the song selection rebuilds the suggestions, once the
    // game manager has built the first ones.
    QK_ContentAdvisor* advisor = QK_ContentAdvisor::get();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (advisor && advisor->m_nbPlayers != -1 && songs && songs->isReady())
        advisor->buildContent();
    m_chosenSong = nullptr;
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processCoverFlowEnter();
    return QK_GSS_UpdatePage::init();
}

void QK_GSS_UpdateCoverflow::processEvent(Event* event)
{
    // A song cover sends its song before the validation that leads on.
    if (event && event->IsClassCRC(QK_UIEventAlbumSelected::GetClassCRCStatic()))
    {
        if (QK_SongDatabaseEntry* song = static_cast<const QK_UIEventAlbumSelected*>(event)->m_databaseEntry)
            m_chosenSong = song;
        return;
    }
    QK_GSS_UpdatePage::processEvent(event);
    // The song goes with the validation that follows it, taken or not: a
    // later button of the page must not lead on with it.
    if (event && event->IsClassCRC(QK_UIEventWidgetValidated::GetClassCRCStatic()))
        m_chosenSong = nullptr;
}

QK_SongDatabaseEntry* QK_GSS_UpdateCoverflow::findFirstDiscSong()
{
    const QK_SongDatabase* database = QK_SongDatabase::getptr();
    if (!database)
        return nullptr;
    for (QK_SongDatabaseEntry* entry : database->getSongs())
        if (entry && entry->getSongVersion() == SongVersion_Sku && entry->getDescriptor())
            return entry;
    return nullptr;
}

bool QK_GSS_UpdateCoverflow::chooseSong(QK_SongDatabaseEntry* song)
{
    QK_GameManager* game = QK_GameManager::getptr();
    QK_ContentAdvisor* advisor = QK_ContentAdvisor::get();
    if (!song || !song->getDescriptor())
        song = findFirstDiscSong();
    if (!game || !song)
        return false;
    game->setCurrentSongEntry(song, 0);
    game->setCurrentSongMapName(song->getDescriptor()->getMapName());
    game->setCurrentGameplayModule(EGameModule_GP_Classic);
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processCoverValidate(advisor && advisor->isSongEntryPushed(song, 1, SongGameMode_Classic) ? 1 : 0);
    QAN_LOG_INFO("song selection: song \"%s\" chosen in the classic mode", song->getDescriptor()->getMapName().cStr());
    return true;
}

void QK_GSS_UpdateCoverflow::processConnection(const String8& name, bool isBack)
{
    if (!isBack && !m_connectionValidated && (name == String8("prelobby") || name == String8("lobby")) &&
        !chooseSong(m_chosenSong))
    {
        QAN_LOG_WARNING("song selection: no song on the disc to dance; the song selection stays");
        return;
    }
    QK_GSS_UpdatePage::processConnection(name, isBack);
    if (m_connectionValidated)
        if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
            tracking->processCoverFlowLeave();
}

} // namespace QAN
