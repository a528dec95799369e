#include "QK/gameplay/Network/GVX/QK_Playlist.h"

#include "QK/gameplay/Network/GVX/GVXWII_ServerCall.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data_Wii.h"
#include "core/memory/Memory.h"

namespace QAN
{

QK_Playlist* QK_Playlist::s_instance = nullptr;

QK_Playlist::QK_Playlist() : EventBroadcaster(String8("QK_Playlist"))
{
    m_playlistData = new (MemoryId::mId_Gameplay) QK_Playlist_Data_Wii();
}

QK_Playlist::~QK_Playlist() { deleteCategory(m_playlistData); }

void QK_Playlist::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Gameplay) QK_Playlist();
}

void QK_Playlist::destroy()
{
    QK_Playlist* instance = s_instance;
    s_instance = nullptr;
    deleteCategory(instance);
}

void QK_Playlist::init()
{
    m_nextNbPlayerRefreshTime = getLocalTime();
    m_initialised = 1;
}

void QK_Playlist::update(f32 /*dt*/)
{
    // The action loop that keeps the data fresh comes with the mode.
}

QK_Playlist_Data* QK_Playlist::getPlaylistData() const { return m_playlistData; }

f64 QK_Playlist::getLocalTime() { return GVXWII_ServerCall::Now(); }

f64 QK_Playlist::convertServerTimeToLocalTime(u64 serverMs) const
{
    return f64(s64(serverMs) + m_serverTimeOffset) / 1000.0;
}

u32 QK_Playlist::getNbConnectedPlayers()
{
    if (!m_playlistData)
        return 0;
    if (getLocalTime() >= m_nextNbPlayerRefreshTime)
    {
        m_playlistData->refreshNbConnectedPlayers();
        resetNbPlayerRefreshTime();
    }
    return m_playlistData->getNbConnectedPlayers();
}

void QK_Playlist::refreshUnlockTime()
{
    if (m_playlistData)
        m_unlockTime = convertServerTimeToLocalTime(m_playlistData->m_requestUnlockTime);
}

} // namespace QAN
