#pragma once

#include "QK/gameplay/Managers/MarsagliaSeeder.h"
#include "QK/gameplay/Managers/QK_Simple_Entry.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

// The ordered songs of a workout programme, each with the mode it is danced
// in. Filled at random from four pools of the song database (classic,
// extreme, mash-up and workout songs) with fixed odds, or song by song;
// stepping through it makes the game manager's current song follow. Titles
// are unique in a playlist, ignoring case. Main thread only.
class QK_Simple_Playlist
{
public:
    // Weights of the pools, per song they hold.
    static const f32 s_probaFactorSweat;
    static const f32 s_probaFactorMashup;
    static const f32 s_probaFactorExtrem;
    // The odds of the pools add up to this.
    static constexpr u32 PROBA_TOTAL = 200;

    QK_Simple_Playlist() { reset(); }
    virtual ~QK_Simple_Playlist() = default;

    // Empty, at its end, reseeded from the console clock.
    void reset();
    // Refuses a null entry or one without description, a mode past the
    // on-stage mode, and a title already in the playlist (ignoring case).
    bool addSong(QK_SongDatabaseEntry* entry, SongGameMode mode);
    // As addSong without the title check: a song may come twice.
    bool appendSong(QK_SongDatabaseEntry* entry, SongGameMode mode);
    // No title check; ignored for an index past the end, a null entry or no mode.
    void replaceSong(u32 index, QK_SongDatabaseEntry* entry, SongGameMode mode);
    // To the first song, which becomes the game's current song; its map
    // name, or empty (and at the end) when there is none.
    String8 begin();
    // To the next song, made current; empty at the end, and for an entry
    // without song (which it stays on).
    String8 next();
    bool isFinished() const { return m_currentEntry >= m_simpleEntries.size(); }
    bool isFinishedAfterNextSong() const { return m_currentEntry + 1 >= m_simpleEntries.size(); }
    // At the end: the entry count and no mode.
    u32 getCurrentSongIndex() const;
    SongGameMode getCurrentSongMode() const;
    QK_SongDatabaseEntry* getEntry(u32 i) const { return i < m_simpleEntries.size() ? m_simpleEntries[i].m_entry : nullptr; }
    SongGameMode getSongMode(u32 i) const { return i < m_simpleEntries.size() ? m_simpleEntries[i].m_mode : SongGameMode_Max; }
    u32 getSize() const { return m_simpleEntries.size(); }
    // The map names, each followed by a line feed.
    String8 getPlaylistTitles() const;
    void computeDuration();
    f32 getDuration() const { return m_duration; }
    // `count` songs drawn from the four pools, fewer when the pools cannot
    // give that many different titles.
    void randomFill(u32 count);
    // The pool sizes and the odds (out of 200) the fill draws with: each
    // pool's size times its weight, twice; the classic pool the rest, or
    // nothing when it is empty.
    void computeProbas(u32 sweat, u32 mashup, u32 extrem, u32 classic);

    QK_Simple_Entry& getEntryToChange() { return m_entryToChange; }
    MarsagliaSeeder& getSeeder() { return m_seeder; }

    u32 m_sweatCount = 0;
    u32 m_mashupCount = 0;
    u32 m_extremCount = 0;
    u32 m_classicCount = 0;
    f32 m_sweatProba = 0.0f;
    f32 m_mashupProba = 0.0f;
    f32 m_extremProba = 0.0f;
    f32 m_classicProba = 0.0f;

private:
    // Makes the entry's song the game's current one; its map name, empty
    // for an entry without song.
    String8 makeCurrent(const QK_Simple_Entry& entry) const;
    bool holdsTitle(const String8& title) const;

    vector<QK_Simple_Entry> m_simpleEntries;
    u32 m_currentEntry = 0;
    QK_Simple_Entry m_entryToChange;
    f32 m_duration = 0.0f;
    MarsagliaSeeder m_seeder;
};

} // namespace QAN
