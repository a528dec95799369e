#pragma once

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "core/Types.h"
#include "core/container/vector.h"

namespace QAN
{

// The five best named scores ever reached on this console, per song and per
// game mode and game flags. One record of the save.
class QK_HighScoreManager : public ISavable
{
public:
    static constexpr u32 SCORES = 5;
    static constexpr u32 NAME_BYTES = 8;  // at most 7 characters and a zero
    static constexpr u32 RECORD_VERSION = 1;
    // A description in the save: mode, flags and five {name, score}.
    static constexpr u32 DESC_BYTES = 8 + SCORES * (NAME_BYTES + 4);

    struct Score
    {
        char m_name[NAME_BYTES] = {};
        u32 m_score = 0;
    };

    struct HighScoreDesc
    {
        SongGameMode m_gameMode = SongGameMode_Classic;
        u32 m_gameFlags = 0;
        Score m_scores[SCORES];  // best first
    };

    struct SongEntryStruct
    {
        u32 m_songID = 0;
        vector<HighScoreDesc> m_highScores;

        // The description of exactly that mode and those flags, or null.
        HighScoreDesc* getHighScoreDesc(SongGameMode mode, u32 gameFlags);
        const HighScoreDesc* getHighScoreDesc(SongGameMode mode, u32 gameFlags) const;
    };

    static void create();
    static void destroy();
    static QK_HighScoreManager* getptr() { return s_instance; }

    // Registers the table in the save.
    QK_HighScoreManager();
    ~QK_HighScoreManager() override = default;

    int onSaving(ArchiveMemory* archive) override;
    // Reads the whole record aside first: a record of another version, or
    // one whose counts run past its bytes, leaves the table as it was.
    int onLoading(ArchiveMemory* archive) override;
    u32 getRequiredSpace() const override { return 8; }
    // Called by destroy before the manager goes; nothing to do.
    virtual void onDestroy() {}

    // Enters a score for the song (its song id, the StringID of its map
    // name) under the player's name, cut to 7 characters. True when it made
    // the five: a score equal to the fifth does not, and one equal to a
    // kept score lands behind it.
    bool addScore(u32 songId, SongGameMode mode, u32 gameFlags, const char* name, u32 score);
    // The five scores, best first; five empty scores when there are none.
    const Score* getHighScores(u32 songId, SongGameMode mode, u32 gameFlags) const;

    const vector<SongEntryStruct>& getSongs() const { return m_songs; }

private:
    static void sortHighScore(Score* scores);

    static QK_HighScoreManager* s_instance;

    vector<SongEntryStruct> m_songs;
};

} // namespace QAN
