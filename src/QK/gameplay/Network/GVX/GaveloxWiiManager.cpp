/*
 * Runs the client side of an online service on top of the call queue. Update is the per-frame
 * driver: it follows the current game module, pauses the shop while the service needs the network,
 * queues a token check once, and then polls, retries or sends calls. The request methods build a
 * call with its fields and queue it; the reply comes back through ProcessResponse to
 * ParseServerResponse, which verifies it, stores its pairs in m_MapResponse and picks the handlers
 * by method id. An engine handler updates the state here first, and a gameplay handler on the
 * playlist data may follow. Session id, connection error and mode flag are shared by all these
 * paths.
 */
#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"

#include "QK/gameplay/Managers/EGameModule.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data_Wii.h"
#include "adapters/ProfanityAdapter_Wii/ProfanityAdapter_Wii.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/singleton/Singletons.h"
#include "online/WiiNetworkManager.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace QAN
{

// A static object, as the service's client lives from program start to exit.
GaveloxWiiManager GaveloxWiiManager::s_instance;

namespace
{

EGameModule currentModule()
{
    // Without a module manager the result is EGameModule_Max, which Update treats as being outside
    // both the shop and the mode.
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    return modules ? modules->getCurrentGameModule() : EGameModule_Max;
}

// Accepts plain decimal digits only: no sign, space or empty text. On failure value is left
// untouched.
bool parseU32(const char* text, u32& value)
{
    if (!text || !*text)
        return false;
    u64 v = 0;
    for (const char* c = text; *c; ++c)
    {
        if (*c < '0' || *c > '9')
            return false;
        v = v * 10 + u64(*c - '0');
        // Checking after each digit keeps v small enough that the next multiplication cannot
        // overflow 64 bits: 4294967295 passes, 4294967296 is refused.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    value = u32(v);
    return true;
}

// The multiplication wraps at 32 bits, and the result depends on the order in which values are fed
// in.
u32 mix(u32 h, u32 v) { return (h ^ v) * 16777619u; }

} // namespace

GaveloxWiiManager::~GaveloxWiiManager() { freeMapping(); }

void GaveloxWiiManager::freeMapping()
{
    // The map holds plain pointers, so the entries have to be deleted before clear drops them.
    for (auto it = m_serverResponseMapping.begin(); it != m_serverResponseMapping.end(); ++it)
        deleteCategory(it->second);
    m_serverResponseMapping.clear();
}

void GaveloxWiiManager::Init()
{
    struct Entry
    {
        u32 id;
        int (GaveloxWiiManager::*engine)();
        u32 (QK_Playlist_Data_Wii::*gameplay)();
    };
    // Each row pairs a method id with its engine handler and an optional gameplay handler.
    // METHOD_CHECKTOKEN has no row because ParseServerResponse deals with it before the lookup.
    const Entry entries[] = {
        {METHOD_GETSERVERTIME, &GaveloxWiiManager::receiveServerTime, &QK_Playlist_Data_Wii::onReceiveServerTime},
        {METHOD_GETPLAYLISTPOS, &GaveloxWiiManager::receivePlayListPos, &QK_Playlist_Data_Wii::onReceivePlayListPos},
        {METHOD_SENDVOTE, &GaveloxWiiManager::receiveVote, &QK_Playlist_Data_Wii::onReceiveVote},
        {METHOD_GETMYRANK, &GaveloxWiiManager::receiveRank, &QK_Playlist_Data_Wii::onReceiveRank},
        {METHOD_CONNECTTOGVX, &GaveloxWiiManager::receiveConnectToGVX, &QK_Playlist_Data_Wii::onReceiveConnectToGVX},
        {METHOD_DISCONNECTFROMGVX, &GaveloxWiiManager::receiveDisconnect, nullptr},
        {METHOD_GETCOMMUNITYSTATS, &GaveloxWiiManager::receiveNothing, &QK_Playlist_Data_Wii::onReceiveCommunityStats},
        {METHOD_SENDSCORE, &GaveloxWiiManager::receiveNothing, &QK_Playlist_Data_Wii::onReceiveScore},
        {METHOD_GETVANTORS2, &GaveloxWiiManager::receiveNothing, &QK_Playlist_Data_Wii::onReceiveVantor},
    };
    // Filled only while empty, so a second Init does not allocate the callbacks again; Shutdown
    // empties the map and a later Init rebuilds it.
    if (m_serverResponseMapping.size() == 0)
        for (const Entry& e : entries)
            if (GVXWII_CallBacks* callbacks = new (MemoryId::mId_WiiNetwork) GVXWII_CallBacks{e.engine, e.gameplay})
                m_serverResponseMapping.insert(e.id, callbacks);
    m_serverQueueManager.m_GVX_IntrerruptionCallback = &GaveloxWiiManager::RequestKilledByOtherManager;
    m_serverQueueManager.m_processResponseCallback = &GaveloxWiiManager::ProcessResponse;
    // The profanity check stops the HTTP library for a while: it pauses this
    // client around that, and gives up when the client lost its connection.
    Singletons* singletons = Singletons::get();
    if (auto* profanity = dynamic_cast<ProfanityAdapter_Wii*>(singletons ? singletons->m_profanityAdapter : nullptr))
    {
        // The environment is read, changed in two places and written back, so the hooks set by
        // others are kept.
        ProfanityAdapter_Wii::Environment environment = profanity->getEnvironment();
        environment.setOnlineClientPaused = [](int paused) { s_instance.SetPaused(paused); };
        environment.onlineClientHasConnectionError = [] { return s_instance.HasConnectionError(); };
        profanity->setEnvironment(std::move(environment));
    }
    m_initialised = 1;
}

void GaveloxWiiManager::Shutdown()
{
    // This is the queue's own CleanQueue, so the playlist data gets no failure notice here. The
    // service address and the queue's callbacks survive a shutdown.
    m_serverQueueManager.CleanQueue();
    freeMapping();
    m_initialised = 0;
    m_MapResponse.clear();
    mf64_serverTime = 0.0;
    m_currentSongId = 0;
    m_SessionId.clear();
    m_countPlayListFailRetryCount = 0;
    m_bServerTimeSynced = 0;
    m_GVXConnectionError = GVXWII_ERROR_NONE;
    m_bIsInGVX = 0;
    bCheckTokenDone = 0;
    bReceivedValidToken = 0;
    m_bPaused = 0;
    m_checkTokenRetryCount = 0;
    m_noServiceLogged = 0;
}

void GaveloxWiiManager::SetServiceURL(const char* url) { m_serverQueueManager.SetBaseURL(url); }

void GaveloxWiiManager::ProcessResponse(const char* reply, u32 methodId, bool overflowed)
{
    // The queue's callback is a plain function pointer without an object, hence the detour through
    // the static instance.
    s_instance.ParseServerResponse(reply, methodId, overflowed);
}

void GaveloxWiiManager::RequestKilledByOtherManager() { s_instance.OnRequestKilled(); }

QK_Playlist_Data_Wii* GaveloxWiiManager::playlistData() const
{
    QK_Playlist* playlist = QK_Playlist::getptr();
    return playlist ? playlist->getPlaylistDataWii() : nullptr;
}

bool GaveloxWiiManager::shopCanBePaused() const
{
    // Having no shop counts as pausable, so Update is not held up waiting for one.
    const QK_ConnectionManager_Wii* shop = QK_ConnectionManager_Wii::getptr();
    return !shop || shop->CanBePaused();
}

void GaveloxWiiManager::setShopPaused(int paused)
{
    if (QK_ConnectionManager_Wii* shop = QK_ConnectionManager_Wii::getptr())
        shop->m_paused = paused;
}

void GaveloxWiiManager::resumeShopUnlessInMode()
{
    // In the mode the shop has to stay paused between calls as well, so the many places that end a
    // call can use this without checking the mode themselves.
    if (!m_bIsInGVX)
        setShopPaused(0);
}

void GaveloxWiiManager::Update(f32 dt)
{
    if (m_bPaused)
        return;
    if (m_serverQueueManager.GetBaseURL().isEmpty())
    {
        // A host without the service's address configured: the client
        // stays idle rather than fail every call and restart the network.
        if (!m_noServiceLogged)
            QAN_LOG_INFO("GVX: no service address, the client stays idle");
        m_noServiceLogged = 1;
        return;
    }
    const EGameModule module = currentModule();
    if (module == EGameModule_Shop)
    {
        // The shop needs the connection for itself. Control is given back once, and the queue is
        // neither polled nor emptied while the shop module is current.
        if (NHTTP::IsInControl(NHTTP::eGVX))
            NHTTP::ReleaseControl(NHTTP::eGVX);
        return;
    }
    if (module == EGameModule_GP_Gavelox)
    {
        if (!m_bIsInGVX)
        {
            // While the shop cannot be paused the whole update waits. The mode flag is still 0, so
            // the entry is tried again on the next update.
            if (!shopCanBePaused())
                return;
            setShopPaused(1);
            // An error left over from before must not greet the player on entering the mode.
            ResetConnectionError();
            m_bIsInGVX = 1;
        }
    }
    else
    {
        if (m_bIsInGVX)
        {
            // The calls cleaned away will never be answered: the data's
            // requests end as failed rather than stay in progress for good.
            CleanQueue();
            // This has to follow CleanQueue, which would otherwise delete the disconnect call as
            // well.
            disconnectFromGVX();
        }
        // Cleared before the disconnect is answered, so that receiveDisconnect, or a failure of
        // that call, lets the shop resume.
        m_bIsInGVX = 0;
    }
    if (!bCheckTokenDone)
    {
        // The shop stays paused from here until the token check is answered, refused or fails.
        if (!shopCanBePaused())
            return;
        setShopPaused(1);
        checkToken(0.0f);
        // The flag means the check has been queued, not that it was answered; bReceivedValidToken
        // holds the outcome.
        bCheckTokenDone = 1;
        QAN_LOG_INFO("GVX: token check queued");
        return;
    }
    // The clock is advanced locally between server answers. Doing it before the poll keeps a time
    // received in this update from being moved on by dt at once.
    if (m_bServerTimeSynced)
        mf64_serverTime += f64(dt);
    switch (m_serverQueueManager.UpdateActiveRequest())
    {
    // Retry and new sends are separate branches, so a failed call gets its resend before any other
    // call is started in this update.
    case GVXWII_RS_REQUEST_TIMEOUT:
    case GVXWII_RS_REQUEST_FAILED:
        resumeShopUnlessInMode();
        RetryRequest();
        break;
    // With the wire free the next due call may go out in the same update. The in-progress case
    // sends nothing, which keeps the calls one at a time.
    case GVXWII_RS_REQUEST_COMPLETED:
    case GVXWII_RS_IDLE:
        m_serverQueueManager.SendNewRequest();
        break;
    default:
        break;
    }
}

void GaveloxWiiManager::RetryRequest()
{
    // Only the second failure of a call goes further. A resend that went out, or one that could
    // not get the connection, leaves the session alone.
    if (m_serverQueueManager.retryRequest() != GVXWII_RETRY_FAIL_TOO_MUCH_PREVIOUS_FAILS)
        return;
    if (QK_Playlist_Data_Wii* data = playlistData())
        data->onReceiveServerError();
    m_SessionId.clear();
    if (WiiNetworkManager* network = WiiNetworkManager::Instance())
        network->ForceReinit();
    // Outside the mode the session is dropped and the network restarted, but no connection error
    // is raised.
    if (m_bIsInGVX)
        m_GVXConnectionError = GVXWII_ERROR_REQUEST_FAILED;
    QAN_LOG_INFO("GVX: a call failed twice, session lost");
}

void GaveloxWiiManager::InvalidateSession()
{
    // Unlike RetryRequest, this sets the error in or out of the mode and does not restart the
    // network.
    m_SessionId.clear();
    m_GVXConnectionError = GVXWII_ERROR_REQUEST_FAILED;
}

void GaveloxWiiManager::CleanQueue()
{
    m_serverQueueManager.CleanQueue();
    // Deleted calls never reach a reply handler, so the playlist data is told here that its
    // requests have failed.
    if (QK_Playlist_Data_Wii* data = playlistData())
        data->onReceiveServerError();
}

// ---- requests

void GaveloxWiiManager::queueCall(GVXWII_ServerCall* call) { m_serverQueueManager.AddToQueue(call); }

void GaveloxWiiManager::GetServerTime()
{
    queueCall(m_serverQueueManager.newServerCall("getServerTime", METHOD_GETSERVERTIME, 0, 0));
}

void GaveloxWiiManager::getPlayListPos(f32 delay)
{
    // The delay is cut to whole seconds, so 2.9 waits exactly 2 s. Zero and negative delays become
    // 0, which avoids converting a negative float to unsigned.
    GVXWII_ServerCall* call =
        m_serverQueueManager.newServerCall("getPlayListPos", METHOD_GETPLAYLISTPOS, delay > 0.0f ? u32(delay) : 0, 1);
    if (!call)
        return;
    const LocalisationManager* localisation = LocalisationManager::getptr();
    call->AddRequestParameter("lang", s32(localisation ? localisation->getCurrentLanguage() : 0));
    queueCall(call);
}

void GaveloxWiiManager::sendVote(u64 songId)
{
    GVXWII_ServerCall* call = m_serverQueueManager.newServerCall("sendVote", METHOD_SENDVOTE, 0, 0);
    if (!call)
        return;
    call->AddRequestParameter("song_id", songId);
    call->AddRequestParameter("vote", "1");
    // The session id is the one held when the call is built; a later change of session does not
    // reach calls already queued.
    call->AddRequestParameter("sid", m_SessionId.cStr());
    queueCall(call);
}

void GaveloxWiiManager::getMyRank(u64 songId, u32 onlineScore)
{
    GVXWII_ServerCall* call = m_serverQueueManager.newServerCall("getMyRank", METHOD_GETMYRANK, 0, 0);
    if (!call)
        return;
    call->AddRequestParameter("song_id", songId);
    call->AddRequestParameter("sid", m_SessionId.cStr());
    call->AddRequestParameter("onlinescore", s32(onlineScore));
    queueCall(call);
}

void GaveloxWiiManager::connectToGVX(const String8& name, int avatar, int country, u32 onlineScore)
{
    GVXWII_ServerCall* call = m_serverQueueManager.newServerCall("connectToGVX", METHOD_CONNECTTOGVX, 0, 0);
    if (!call)
        return;
    const WiiNetworkManager* network = WiiNetworkManager::Instance();
    // No sid is sent, because this is the call whose reply supplies it. Without a network manager
    // the token goes out empty.
    call->AddRequestParameter("name", name.cStr());
    call->AddRequestParameter("avatar", s32(avatar));
    call->AddRequestParameter("pays", s32(country));
    call->AddRequestParameter("onlinescore", s32(onlineScore));
    call->AddRequestParameter("token", network ? network->GetAuthenticationToken() : "");
    queueCall(call);
}

void GaveloxWiiManager::disconnectFromGVX()
{
    GVXWII_ServerCall* call = m_serverQueueManager.newServerCall("disconnectFromGVX", METHOD_DISCONNECTFROMGVX, 0, 0);
    if (call)
    {
        // The id has to be put into the call before it is cleared below.
        call->AddRequestParameter("sid", m_SessionId.cStr());
        queueCall(call);
    }
    // The session ends locally at once, without waiting for the reply and even if no call could be
    // created.
    m_SessionId.clear();
    m_GVXConnectionError = GVXWII_ERROR_NONE;
}

void GaveloxWiiManager::getCommunityStats()
{
    // One second, not exact: the call goes out after a drawn share of that second.
    GVXWII_ServerCall* call = m_serverQueueManager.newServerCall("getCommunityStats", METHOD_GETCOMMUNITYSTATS, 1, 0);
    if (!call)
        return;
    // The statistics can be asked for without a session, so the field is left out instead of being
    // sent empty.
    if (!m_SessionId.isEmpty())
        call->AddRequestParameter("sid", m_SessionId.cStr());
    queueCall(call);
}

void GaveloxWiiManager::sendScore(u64 songId, u32 score, u32 stars, f32 delay, int themeIndex, int coachIndex,
                                  u32 lastMove, u32 totalScore)
{
    GVXWII_ServerCall* call =
        m_serverQueueManager.newServerCall("sendScore", METHOD_SENDSCORE, delay >= 1.0f ? 1 : 0, 0);
    if (!call)
        return;
    call->AddRequestParameter("song_id", songId);
    call->AddRequestParameter("score", s32(score));
    call->AddRequestParameter("stars", s32(stars));
    call->AddRequestParameter("themeindex", s32(themeIndex));
    call->AddRequestParameter("coachindex", s32(coachIndex));
    call->AddRequestParameter("lastmove", s32(lastMove));
    call->AddRequestParameter("total_score", s32(totalScore));
    call->AddRequestParameter("sid", m_SessionId.cStr());
    queueCall(call);
}

void GaveloxWiiManager::getVantors2()
{
    GVXWII_ServerCall* call = m_serverQueueManager.newServerCall("getVantors2", METHOD_GETVANTORS2, 0, 0);
    if (!call)
        return;
    call->AddRequestParameter("sid", m_SessionId.cStr());
    queueCall(call);
}

void GaveloxWiiManager::checkToken(f32 delay)
{
    // The delay is exact and in whole seconds, with fractions dropped; zero or less sends as soon
    // as the queue allows.
    GVXWII_ServerCall* call =
        m_serverQueueManager.newServerCall("checkToken", METHOD_CHECKTOKEN, delay > 0.0f ? u32(delay) : 0, 1);
    if (!call)
        return;
    const WiiNetworkManager* network = WiiNetworkManager::Instance();
    call->AddRequestParameter("token", network ? network->GetAuthenticationToken() : "");
    queueCall(call);
}

// ---- replies

u32 GaveloxWiiManager::SplitString(const char* text, char separator, vector<String8>& out)
{
    if (!text)
        return 0;
    // Text without any separator yields no piece at all: "abc" returns 0 and leaves out unchanged.
    const char* first = std::strchr(text, separator);
    if (!first)
        return 0;
    u32 found = 0;
    const char* start = text;
    for (const char* at = first; at; at = std::strchr(at + 1, separator))
    {
        // The return value counts separators, not pieces: "a;;b" gives 2, as does "a;b;c", though
        // the first adds two pieces and the second three.
        ++found;
        // Two separators in a row, or one at the start, enclose nothing and add no empty piece.
        if (at > start)
            out.push_back(String8(start, u32(at - start)));
        start = at + 1;
    }
    // What follows the last separator is a piece too; in a reply this is where the check field
    // stands.
    if (*start)
        out.push_back(String8(start));
    return found;
}

map<String8, String8> GaveloxWiiManager::mapResponse(const char* text)
{
    map<String8, String8> pairs;
    vector<String8> pieces;
    // Because of SplitString's rule a reply without any ";" gives an empty map. In
    // "stat=1;bad;t=5" only stat and t become pairs.
    SplitString(text, ';', pieces);
    for (u32 i = 0; i < pieces.size(); ++i)
    {
        // A pair is a key, one "=" and a value; a piece with more than one
        // "=" or with nothing on one side is no pair.
        const char* piece = pieces[i].cStr();
        const char* eq = std::strchr(piece, '=');
        if (!eq || eq == piece || eq[1] == '\0' || std::strchr(eq + 1, '='))
            continue;
        const String8 key(piece, u32(eq - piece));
        auto it = pairs.find(key);
        if (it != pairs.end())
            it->second = String8(eq + 1); // a later key wins
        else
            pairs.insert(key, String8(eq + 1));
    }
    return pairs;
}

bool GaveloxWiiManager::ComputeReplyCheck(const char* reply, u32& crc)
{
    // The CRC covers the text up to and including the last ";", so the check must be the final
    // field with no ";" after it. For "stat=1;check=N" the 7 bytes of "stat=1;" are summed.
    const char* last = reply ? std::strrchr(reply, ';') : nullptr;
    if (!last)
        return false;
    const uLong value = ::crc32(0L, reinterpret_cast<const Bytef*>(reply), uInt(last - reply + 1));
    crc = u32(value);
    return true;
}

bool GaveloxWiiManager::ReadU32(const map<String8, String8>& pairs, const char* key, u32& value)
{
    auto it = pairs.find(String8(key));
    // False covers both a missing key and text that is not a plain 32-bit number, and value keeps
    // its former content.
    return it != pairs.end() && parseU32(it->second.cStr(), value);
}

u32 GaveloxWiiManager::ReadU32(const map<String8, String8>& pairs, const char* key)
{
    // This form cannot tell a missing or malformed field from a real 0. It suits fields where both
    // mean the same; the check field uses the other form.
    u32 value = 0;
    return ReadU32(pairs, key, value) ? value : 0;
}

void GaveloxWiiManager::onReceiveInvalidToken()
{
    m_GVXConnectionError = GVXWII_ERROR_INVALID_TOKEN;
    bReceivedValidToken = 0;
}

void GaveloxWiiManager::refuseReply(u32 methodId)
{
    // Nothing of a reply that fails its check is believed, the session
    // included; the requests waiting on it end as failed, and a refused
    // token answer lets the shop go on.
    m_SessionId.clear();
    m_GVXConnectionError = GVXWII_ERROR_CRC_INVALID;
    m_MapResponse.clear();
    if (QK_Playlist_Data_Wii* data = playlistData())
        data->onReceiveServerError();
    // The id is that of the call sent, since the reply's own method_id cannot be believed here.
    if (methodId == METHOD_CHECKTOKEN)
        resumeShopUnlessInMode();
    QAN_LOG_INFO("GVX: reply to method %u refused (check)", methodId);
}

bool GaveloxWiiManager::handleCommonErrors(u32 stat, u32 err)
{
    // True means the error is fully dealt with and no handler may run. With stat 1, or an error
    // not listed below, the reply goes on to the handler of its method.
    if (stat == 1)
        return false;
    switch (err)
    {
    case 3:
        m_SessionId.clear();
        m_GVXConnectionError = GVXWII_ERROR_DISCONNECTED_WRONG_SESSION;
        break;
    // This error changes neither session nor connection error, but the waiting requests still end
    // as failed.
    case 7:
        break;
    case 13:
        m_GVXConnectionError = GVXWII_ERROR_UNKNOW;
        break;
    default:
        return false;
    }
    if (QK_Playlist_Data_Wii* data = playlistData())
        data->onReceiveServerError();
    return true;
}

void GaveloxWiiManager::ParseServerResponse(const char* reply, u32 methodId, bool overflowed)
{
    if (!reply)
        return;
    if (overflowed)
    {
        refuseReply(methodId);
        return;
    }
    // The pairs are split before the check because the check value is one of them; nothing is
    // acted on until it has matched.
    m_MapResponse = mapResponse(reply);
    const u32 replyMethod = ReadU32(m_MapResponse, "method_id");
    const u32 stat = ReadU32(m_MapResponse, "stat");
    const u32 err = ReadU32(m_MapResponse, "err");
    // The check is required: a reply cut short loses it with its tail.
    u32 computed = 0;
    u32 check = 0;
    // A reply without ";", one without a readable check and one with a wrong check are all refused
    // alike.
    if (!ComputeReplyCheck(reply, computed) || !ReadU32(m_MapResponse, "check", check) || check != computed)
    {
        refuseReply(methodId);
        return;
    }
    // Handled before the common errors and the lookup, since a token answer has its own meaning
    // for err and no entry in the map.
    if (replyMethod == METHOD_CHECKTOKEN)
    {
        resumeShopUnlessInMode();
        // Only stat 0 together with err 14 marks the token invalid; a missing stat reads as 0 as
        // well.
        if (stat == 0 && err == 14)
            onReceiveInvalidToken();
        else
            onReceiveValidToken();
        QAN_LOG_INFO("GVX: token %s", bReceivedValidToken ? "valid" : "invalid");
        return;
    }
    if (handleCommonErrors(stat, err))
        return;
    // The reply's own method_id picks the handlers. If it is missing or unknown, the id of the
    // call that was sent decides what happens instead.
    auto it = replyMethod != 0 ? m_serverResponseMapping.find(replyMethod) : m_serverResponseMapping.end();
    if (it == m_serverResponseMapping.end())
    {
        if (methodId == METHOD_CHECKTOKEN)
        {
            if (m_checkTokenRetryCount < MAX_TOKEN_RETRIES)
            {
                checkToken(2.0f);
                ++m_checkTokenRetryCount;
            }
            else
                onReceiveInvalidToken();
        }
        else if (methodId == METHOD_GETPLAYLISTPOS)
        {
            if (m_countPlayListFailRetryCount < MAX_PLAYLIST_RETRIES)
            {
                getPlayListPos(0.1f * f32(m_countPlayListFailRetryCount));
                ++m_countPlayListFailRetryCount;
            }
            else
                InvalidateSession();
        }
        // Whichever call got the unusable answer, a shop paused for it must not stay paused
        // outside the mode.
        resumeShopUnlessInMode();
        return;
    }
    const GVXWII_CallBacks* callbacks = it->second;
    // The engine handler runs first, so the gameplay side sees the updated state; a negative
    // result stops the reply before it gets there.
    if ((this->*(callbacks->cb_engine))() < 0)
        return;
    if (callbacks->cb_gameplay)
        if (QK_Playlist_Data_Wii* data = playlistData())
            (data->*(callbacks->cb_gameplay))();
}

int GaveloxWiiManager::receiveServerTime()
{
    auto it = m_MapResponse.find(String8("t"));
    // Without a time the old clock and its synced flag stay as they are, and the gameplay handler
    // is not called.
    if (it == m_MapResponse.end() || it->second.isEmpty())
        return -1;
    char* end = nullptr;
    const f64 value = std::strtod(it->second.cStr(), &end);
    m_bServerTimeSynced = 1;
    mf64_serverTime = value;
    return 0;
}

int GaveloxWiiManager::receivePlayListPos()
{
    auto song = m_MapResponse.find(String8("unique_song_id"));
    if (song == m_MapResponse.end())
        return -1;
    // Song ids are 64 bits wide; ReadU32 would refuse those above 4294967295.
    m_currentSongId = std::strtoull(song->second.cStr(), nullptr, 10);
    if (m_MapResponse.find(String8("pos")) == m_MapResponse.end())
        return -1;
    // Only an answer with both the song and the position restarts the count, so failures add up
    // across incomplete replies.
    m_countPlayListFailRetryCount = 0;
    return 0;
}

// Presence of stat is enough: a vote answered with stat=0 still reaches the gameplay handler,
// unless handleCommonErrors took it first.
int GaveloxWiiManager::receiveVote() { return m_MapResponse.find(String8("stat")) == m_MapResponse.end() ? -1 : 0; }

int GaveloxWiiManager::receiveConnectToGVX()
{
    auto it = m_MapResponse.find(String8("sid"));
    // A reply without a sid leaves the session empty, yet still clears the error and lets the
    // gameplay handler run.
    m_SessionId = it != m_MapResponse.end() ? it->second : String8();
    m_GVXConnectionError = GVXWII_ERROR_NONE;
    return 0;
}

int GaveloxWiiManager::receiveDisconnect()
{
    if (ReadU32(m_MapResponse, "stat") == 1)
    {
        m_SessionId.clear();
        m_GVXConnectionError = GVXWII_ERROR_NONE;
    }
    // The shop resumes whatever stat says, because the mode has been left even if the service
    // refused the disconnect.
    resumeShopUnlessInMode();
    return 0;
}

u32 GaveloxWiiManager::StateDigest() const
{
    u32 h = 2166136261u;
    for (const char* c = m_SessionId.cStr(); *c; ++c)
        h = mix(h, u8(*c));
    h = mix(h, m_GVXConnectionError);
    h = mix(h, u32(m_bIsInGVX));
    h = mix(h, u32(bCheckTokenDone));
    h = mix(h, u32(bReceivedValidToken));
    h = mix(h, u32(m_bServerTimeSynced));
    // The time enters as whole milliseconds, 1.5 s as 1500. The step through s64 is needed because
    // converting a float beyond the u32 range directly is undefined; the narrowing then just
    // wraps.
    h = mix(h, u32(s64(mf64_serverTime * 1000.0)));
    h = mix(h, m_serverQueueManager.GetQueueSize());
    return h;
}

} // namespace QAN
