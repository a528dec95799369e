// Fuzz entry point of the game's save data: the input is the data of a save
// (the records after the save file's header area), handed by the save
// manager to every savable the game registers. Whatever the bytes, no object
// may read past its record, the answer is 0 or 2, and a load that succeeds
// must write back records the next load takes again.
// Seeds in corpus/save_data are the data areas of saves the real qk wrote in
// its --save-at test (journey and high scores), one with three high-score
// songs laid out field by field, and the first of those cut inside a record;
// two more put an avatar-database record in front of the first (statuses of
// avatars 13:2, 13:7 and 13:9, then the same with a count of 1000 pairs),
// written by a few lines of python's struct.pack from that layout. Three
// more put a song-database record in front of the journey and scores, made
// the same way: statuses and play counts of the default data's songs
// DemoAlbum, DemoSongA and DemoSongB of edition 5 (ids 0x666D122C,
// 0x78D46FB0, 0xF31B09D2), the same with a count of 1000 songs, and a
// version-1 record of seven modes without counts. Four more, made the same
// way, hold the statistics and the wallet: a wallet of 120 before a version-4
// statistics record (two of the default data's songs played, best scores,
// an unlock order, every player slot and mode counted, three boots), the
// statistics as a version-3 record (no best scores), the version-4 one with
// a count of 1000 songs, and a wallet cut after 10 of its 12 bytes. Three
// more, made the same way, put a content-advisor record in front of the
// wallet: a version-2 record (single-player first time and welcome song
// passed), a version-1 record of three flags, and a version-3 record the
// advisor refuses.

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_HighScoreManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/archive/ArchiveMemory.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace QAN;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return 0;
    // A copy of exactly the input's length, so any over-read is caught.
    const std::vector<u8> bytes(data, data + size);
    QK_SaveManager::create();
    QK_AvatarDatabase::create();
    QK_SongDatabase::create();
    {
        // The songs the seeds name, in Classic, Party Master and Sweat.
        QK_SongDescTemplate songTemplates[3];
        QK_SongDescComponent songs[3];
        const char* const names[3] = {"DemoAlbum", "DemoSongA", "DemoSongB"};
        for (int i = 0; i < 3; ++i)
        {
            songTemplates[i].m_QKVersion = 5;
            songTemplates[i].m_mapName = names[i];
            for (SongGameMode mode : {SongGameMode_Classic, SongGameMode_PartyMaster, SongGameMode_Sweat})
            {
                QK_SongDescTemplate::GameModeDesc desc;
                desc.m_mode = mode;
                songTemplates[i].m_gameModes.push_back(desc);
            }
            songTemplates[i].onTemplateLoaded(0);
            songs[i].setTemplate(&songTemplates[i]);
            QK_SongDatabase::getptr()->registerSongDesc(&songs[i], 1);
        }
        // The avatars the seeds name, so that their statuses land somewhere.
        QK_AvatarDescTemplate templates[3];
        QK_AvatarDescComponent components[3];
        const int avatars[3] = {2, 7, 9};
        for (int i = 0; i < 3; ++i)
        {
            templates[i].m_QKVersion = 13;
            templates[i].m_avatarID = avatars[i];
            components[i].setTemplate(&templates[i]);
            QK_AvatarDatabase::s_instance->registerAvatarDesc(&components[i]);
        }
        QK_ContentAdvisor advisor;
        QK_PlayerJourney journey;
        QK_HighScoreManager scores;
        QK_MojoManager wallet;
        QK_GameStatsManager statistics;
        QK_SaveManager& saves = *QK_SaveManager::getptr();
        const int result = saves.loadRecords(bytes.data(), u32(bytes.size()));
        if (result != 0 && result != 2)
            std::abort();
        if (result == 0)
        {
            ArchiveMemory again(false);
            int allSaved = 0;
            if (!saves.buildSaveData(again, allSaved) || !allSaved ||
                saves.loadRecords(again.getData(), again.getSize()) != 0)
                std::abort();
        }
        QK_AvatarDatabase::s_instance->release();
        QK_SongDatabase::getptr()->release();
    }
    QK_SongDatabase::destroy();
    QK_AvatarDatabase::destroy();
    QK_SaveManager::destroy();
    return 0;
}
