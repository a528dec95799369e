// Fuzz entry point of the online dance floor's replies: whatever the bytes,
// the client checks, splits and hands them to its handlers and the playlist
// data without reading outside them, and the record's counts stay bounded.
//
// Byte 0 picks the answered call (low nibble) and whether the harness signs
// the text with a good check (bit 4), so the handlers past the check are
// reached; byte 1 the theme of the playlist. The rest is the reply text.
// The seed corpus holds signed playlist, rank, score and world replies with
// hostile counts, a cut reply and a forged one.

#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data_Wii.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QAN;
    if (size < 2 || size > 0x4000)
        return 0;
    static const u32 methods[] = {1350, 1444, 840, 914, 1166, 1695, 1812, 934, 1374, 1023};
    const u32 method = methods[(data[0] & 0x0F) % 10];
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    text = text.c_str(); // the reply buffer is a C string
    if (data[0] & 0x10)
    {
        if (text.empty() || text.back() != ';')
            text += ';';
        text += "check=" + std::to_string(crc32(0L, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
    }
    GaveloxWiiManager& client = GaveloxWiiManager::GetInstance();
    client.Init();
    QK_Playlist::create();
    QK_Playlist_Data_Wii& record = *QK_Playlist::getptr()->getPlaylistDataWii();
    record.m_ThemeType = EPlaylistThemeType(data[1] % 5);
    // Every request waits, so whichever handler the reply reaches reads it.
    record.askServerTime();
    record.askPlaylistData();
    record.askVantorData();
    record.refreshNbConnectedPlayers();
    record.setCurrentSongScore(1, 0, 0, 1, 0);
    record.setCurrentSongScore(1, 0, 0, 0, 1);
    client.GetQueue().CleanQueue();
    client.ParseServerResponse(text.c_str(), method, (data[0] & 0x20) != 0);
    record.updateServerTime();
    record.updatePlaylistData();
    record.updateVantorData();
    if (record.m_voteSelection.size() > QK_Playlist_Data_Wii::MAX_VOTE_CHOICES ||
        record.m_voteResults.size() > QK_Playlist_Data_Wii::MAX_VOTE_RESULTS ||
        record.getTopPlayers()->size() > QK_Playlist_Data_Wii::MAX_TOP_PLAYERS ||
        record.m_vantorDataResult.m_countryPlayers.size() > QK_Playlist_Data_Wii::MAX_COUNTRIES ||
        record.m_vantorDataResult.m_countryStars.size() > QK_Playlist_Data_Wii::MAX_COUNTRIES ||
        record.getLocalPlayer()->m_onlineScore > QK_Playlist_Data_Wii::MAX_ONLINE_SCORE)
        abort();
    for (const QK_PlayerInfo& player : *record.getTopPlayers())
        if (player.m_onlineScore > QK_Playlist_Data_Wii::MAX_ONLINE_SCORE)
            abort();
    // A reply that failed its check left no session behind.
    if (client.GetConnectionError() == GVXWII_ERROR_CRC_INVALID && !client.getSessionId().isEmpty())
        abort();
    QK_Playlist::destroy();
    client.Shutdown();
    return 0;
}
