#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"

namespace QAN
{

class MusicTrackData;
class MusicTrackPrefetch;
class QK_ScenesBatch;
class QK_SongDatabaseEntry;
class QK_UIMusicFlow;

// Plays the music of the menus: one small music scene per kind of screen,
// loaded at start-up and kept, switched on the beat by a music flow on the
// conductor's menu score; song previews, the score jingle and recap music,
// and the low-pass mixes of the pre-lobby and lobby. A music whose scene is
// missing is simply not heard.
class QK_UIMenuMusicManager
{
public:
    enum RecapMode : u32
    {
        RecapMode_Classic = 0,
        RecapMode_Battle = 1,
        RecapMode_SweatShort = 2,
        RecapMode_SweatLong = 3,
    };

    static void create();
    static void destroy();
    static QK_UIMenuMusicManager* getptr() { return s_instance; }

    QK_UIMenuMusicManager();
    ~QK_UIMenuMusicManager();
    QK_UIMenuMusicManager(const QK_UIMenuMusicManager&) = delete;
    QK_UIMenuMusicManager& operator=(const QK_UIMenuMusicManager&) = delete;

    void loadSceneBatch(const String8& _uiSceneName, const String8& _displayName);
    bool isLoaded() const;
    void update();
    void stopMusic();
    void enterStartPage();
    void enterKinectControlPage();
    void enterCoverflow();
    void enterPause();
    void enterDancerCard();
    void enterQKTV();
    void enterShop();
    void enterSweat();
    void enterExtra();
    void startGVXInterlude();
    void startPreview(QK_SongDatabaseEntry* _entry);
    void enterPreLobby(QK_SongDatabaseEntry* _entry);
    void enterLobby();
    void stopMenuBusMix();
    void enterScoreRecap(u32 _playerCount, RecapMode _mode);
    void loadPreviewPrefetch(QK_SongDatabaseEntry* _entry);
    void unloadPreviewPrefetch(QK_SongDatabaseEntry* _entry);
    void loadPrefetch(const String8& _uiSceneName);
    void unloadAllPrefetches();
    void unloadAllSceneBatches();
    bool areSceneBatchesUsedByConductor() const;

    // The batch of a menu music id and the conductor's track data of its
    // scene, or null.
    QK_ScenesBatch* getSceneBatch(const String8& _uiSceneName) const;
    const MusicTrackData* getTrackData(const String8& _uiSceneName) const;

    static const String8 s_previewBusName;
    // The most pump passes the destructor waits for the conductor to let the
    // music scenes go (ten seconds of frames).
    static constexpr u32 DESTROY_PUMP_LIMIT = 600;

    QK_UIMusicFlow* m_musicFlow = nullptr;
    map<String8, QK_ScenesBatch*> m_sceneBatches;
    bool m_started = false;
    bool m_playing = false;
    vector<MusicTrackPrefetch*> m_menuPrefetches;
    map<QK_SongDatabaseEntry*, MusicTrackPrefetch*> m_prefetchMap;

private:
    // The page musics: switch to the id's track when it exists, then started.
    void enterMenuMusic(const char* _id, f32 _fadeWhenStarted, f32 _fadeFirst, bool _matchCurrentBeat);
    void enterSideMusic(const char* _id, bool _restart, const String8& _bus);
    static void playBusMix(const char* _name);
    static void stopBusMix(const char* _name);

    static QK_UIMenuMusicManager* s_instance;
};

} // namespace QAN
