#pragma once

#include "QK/gameplay/Network/GVX/GVXWII_ServerCallQueueManager.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

class GaveloxWiiManager;
class QK_Playlist_Data_Wii;

enum EGVXWii_ConnectionError : u32
{
    GVXWII_ERROR_NONE = 0,
    GVXWII_ERROR_DISCONNECTED_WRONG_SESSION = 1,
    GVXWII_ERROR_CRC_INVALID = 2,
    GVXWII_ERROR_REQUEST_FAILED = 3,
    GVXWII_ERROR_INVALID_TOKEN = 4,
    GVXWII_ERROR_UNKNOW = 5,
};

// The two reply handlers of one method: the client's own (negative: the
// reply is unusable) and the playlist data's.
struct GVXWII_CallBacks
{
    int (GaveloxWiiManager::*cb_engine)();
    u32 (QK_Playlist_Data_Wii::*cb_gameplay)();
};

// The online dance floor's one client of its service. It owns the call
// queue, offers one request per service method, checks the console's token
// once per run, keeps the session id the service hands out, checks every
// reply against its CRC-32 "check" and splits it into key/value pairs, turns
// protocol errors into a connection error and hands each good reply to its
// own handler and then to the playlist data's. Main thread only, except the
// interruption that a higher owner of the HTTP connection causes.
class GaveloxWiiManager
{
public:
    // Method ids of the service, as its replies name them in "method_id".
    enum MethodId : u32
    {
        METHOD_GETSERVERTIME = 1350,
        METHOD_GETPLAYLISTPOS = 1444,
        METHOD_SENDVOTE = 840,
        METHOD_GETMYRANK = 914,
        METHOD_CONNECTTOGVX = 1166,
        METHOD_DISCONNECTFROMGVX = 1695,
        METHOD_GETCOMMUNITYSTATS = 1812,
        METHOD_SENDSCORE = 934,
        METHOD_GETVANTORS2 = 1374,
        METHOD_CHECKTOKEN = 1023,
    };
    // Re-asks after replies that could not be used.
    static constexpr u32 MAX_TOKEN_RETRIES = 5;
    static constexpr u32 MAX_PLAYLIST_RETRIES = 10;

    static GaveloxWiiManager& GetInstance() { return s_instance; }

    GaveloxWiiManager() = default;
    ~GaveloxWiiManager();
    GaveloxWiiManager(const GaveloxWiiManager&) = delete;
    GaveloxWiiManager& operator=(const GaveloxWiiManager&) = delete;

    void Init();
    // Back to the state before Init: the queue cleaned, its handlers freed,
    // every flag and text cleared (the game's tear-down, while the heaps
    // are still there).
    void Shutdown();
    void Update(f32 dt);
    bool isInitialised() const { return m_initialised != 0; }

    // The service's address ("https://host/gvx/"), from the online
    // configuration. Without one the client stays idle: nothing is sent.
    void SetServiceURL(const char* url);

    // ---- requests: each builds one call and queues it (a method already
    // queued drops the new call)
    void GetServerTime();
    void getPlayListPos(f32 delay);
    void sendVote(u64 songId);
    void getMyRank(u64 songId, u32 onlineScore);
    void connectToGVX(const String8& name, int avatar, int country, u32 onlineScore);
    // Also forgets the session and the connection error at once.
    void disconnectFromGVX();
    void getCommunityStats();
    void sendScore(u64 songId, u32 score, u32 stars, f32 delay, int themeIndex, int coachIndex, u32 lastMove,
                   u32 totalScore);
    void getVantors2();
    void checkToken(f32 delay);

    // ---- state
    const String8& getSessionId() const { return m_SessionId; }
    u64 getCurrentSongId() const { return m_currentSongId; }
    const map<String8, String8>& getCurrentMapResponse() const { return m_MapResponse; }
    bool HasConnectionError() const { return m_GVXConnectionError != GVXWII_ERROR_NONE; }
    EGVXWii_ConnectionError GetConnectionError() const { return m_GVXConnectionError; }
    void ResetConnectionError() { m_GVXConnectionError = GVXWII_ERROR_NONE; }
    void InvalidateSession();
    void CleanQueue();
    void SetPaused(int paused) { m_bPaused = paused; }
    bool IsPaused() const { return m_bPaused != 0; }
    f64 getServerTimeSeconds() const { return mf64_serverTime; }
    bool IsServerTimeSynced() const { return m_bServerTimeSynced != 0; }
    bool IsInGVX() const { return m_bIsInGVX != 0; }
    bool IsTokenCheckDone() const { return bCheckTokenDone != 0; }
    bool HasValidToken() const { return bReceivedValidToken != 0; }
    GVXWII_ServerCallQueueManager& GetQueue() { return m_serverQueueManager; }
    // A digest of the client's state (session, error, token, time, queue),
    // alike on every fixed-step run.
    u32 StateDigest() const;

    // ---- replies
    // The queue's response callback: checks the reply, reads it and runs its
    // handlers. `methodId` is the completed call's; `overflowed` a reply
    // longer than the reply buffer.
    void ParseServerResponse(const char* reply, u32 methodId, bool overflowed = false);
    void OnRequestKilled() { m_serverQueueManager.OnRequestKilled(); }

    // Pieces of `text` between separators (empty pieces dropped); nothing
    // when the text has no separator. Answers the separators found.
    static u32 SplitString(const char* text, char separator, vector<String8>& out);
    // The "key=value" pieces of a reply; any other piece is skipped.
    static map<String8, String8> mapResponse(const char* text);
    // The standard CRC-32 of the reply up to and including its last ';'
    // (false when it has none).
    static bool ComputeReplyCheck(const char* reply, u32& crc);
    // A decimal unsigned 32-bit value: false when absent, empty, not all
    // digits or out of range.
    static bool ReadU32(const map<String8, String8>& pairs, const char* key, u32& value);
    static u32 ReadU32(const map<String8, String8>& pairs, const char* key);

private:
    static void ProcessResponse(const char* reply, u32 methodId, bool overflowed);
    static void RequestKilledByOtherManager();

    void freeMapping();
    void queueCall(GVXWII_ServerCall* call);
    void RetryRequest();
    void refuseReply(u32 methodId);
    bool handleCommonErrors(u32 stat, u32 err);
    void onReceiveValidToken() { bReceivedValidToken = 1; }
    void onReceiveInvalidToken();
    void resumeShopUnlessInMode();
    QK_Playlist_Data_Wii* playlistData() const;
    void setShopPaused(int paused);
    bool shopCanBePaused() const;

    int receiveServerTime();
    int receivePlayListPos();
    int receiveVote();
    int receiveRank() { return 0; }
    int receiveConnectToGVX();
    int receiveDisconnect();
    int receiveNothing() { return 0; }

    map<u32, GVXWII_CallBacks*> m_serverResponseMapping;
    GVXWII_ServerCallQueueManager m_serverQueueManager;
    map<String8, String8> m_MapResponse;
    f64 mf64_serverTime = 0.0;
    u64 m_currentSongId = 0;
    String8 m_SessionId;
    u32 m_countPlayListFailRetryCount = 0;
    int m_bServerTimeSynced = 0;
    EGVXWii_ConnectionError m_GVXConnectionError = GVXWII_ERROR_NONE;
    int m_bIsInGVX = 0;
    int bCheckTokenDone = 0;
    int bReceivedValidToken = 0;
    int m_bPaused = 0;
    u32 m_checkTokenRetryCount = 0;
    int m_initialised = 0;
    int m_noServiceLogged = 0;

    static GaveloxWiiManager s_instance;
};

} // namespace QAN
