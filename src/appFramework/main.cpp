// Entry point of the game on the host: brings up the platform stand-ins that
// the console's loader and main set up (video, disc, contents, internal
// memory, remotes), checks the data root, then runs the console's application
// object: start-up, the main loop, teardown.
//
// The loop never ends by itself. SIGINT, SIGTERM and the end of --frames N
// press the power button; the system-message adapter's reset thread then
// leaves the program through the power path with status 0 (1 when the remote
// recording asked for with --record could not be written).

#include "adapters/SystemAdapter_WII/SystemAdapter_HomeButton.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Keyboard.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Ingame.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "appFramework/HostOptions.h"
#include "appFramework/HostTextLine.h"
#include "appFramework/HostWorkout.h"
#include "appFramework/Wii/ApplicationFramework_WII.h"
#include "appFramework/Wii/WiiErrorHandler.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "core/file/PersistentFileMemory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/ObjectFactory.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/sound/Sound.h"
#include "online/OnlineConfig.h"
#include "online/WiiNetworkManager.h"
#include "online/shop/QK_SDManager.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"
#include "online/shop/Wii/SHO_Interface.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/digest/StateDigest.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "AuloEngine/Sounds/SoundBase.h"
#include "platform/ax/AudioOutput.h"
#include "platform/cnt/cnt.h"
#include "platform/cnt/cntsd.h"
#include "platform/dvd/dvd.h"
#include "platform/nand/nand.h"
#include "platform/os/power.h"
#include "platform/profanity/profanity.h"
#include "platform/remote/RemoteRecordingWriter.h"
#include "platform/mic/mic.h"
#include "platform/remote/remote.h"
#include "platform/sysconf/sysconf.h"
#include "platform/gx/gx.h"
#include "platform/vi/output.h"
#include "platform/vi/vi.h"
#include "platform/vi/window.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <atomic>
#include <cmath>
#include <thread>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <system_error>

namespace
{
// The title's game code in the console's save area.
constexpr const char* GAME_CODE = "QKGM";

void printSteps(const char* step, void*)
{
    std::printf("  step %s\n", step);
}

// Every way out of the program (power, reset, a signal, the end of --frames)
// ends in the OS stand-in's exit, which runs this last: the remote recording
// is finished there, and a recording that could not be written makes the
// exit status say so.
// After a CPU error nothing may lock or allocate: the recording is only cut
// after its last whole frame, which leaves it readable.
void cutRecordingOnFatalError()
{
    const char* path = remote::RemoteRecordingWriter::cutAfterLastWholeFrame();
    if (!path)
        return;
    const char* parts[] = {"qk: remote recording cut after its last whole frame: ", path, "\n"};
    for (const char* part : parts)
    {
        const ssize_t written = ::write(STDERR_FILENO, part, std::strlen(part));
        (void)written;
    }
}

// The sound output ends with the console time that passed; a WAV that could
// not be written fails the exit like a recording.
bool finishOutputsOnExit(os::ExitKind)
{
    if (const QAN::SoundAdapter* sound = QAN::SoundAdapter::getptr())
        sound->logActivity("exit");
    std::string error;
    bool ok = ax::closeOutput(&error);
    if (!ok)
        std::fprintf(stderr, "qk: %s\n", error.c_str());
    error.clear();
    if (!remote::shutdown(&error))
    {
        std::fprintf(stderr, "qk: %s\n", error.c_str());
        ok = false;
    }
    return ok;
}

// The sound output the options ask for; false when it cannot start.
bool openSoundOutput(const QAN::HostOptions& host)
{
    ax::OutputConfig config;
    if (!host.audioOut.empty())
    {
        config.kind = ax::Output_File;
        config.path = host.audioOut;
    }
    else if (!host.audioOutput.empty())
        ax::outputKindFromName(host.audioOutput.c_str(), config.kind);
    else
        config.kind = host.headless ? ax::Output_Null : ax::Output_Host;
    std::string message;
    const bool ok = ax::openOutput(config, &message);
    if (!message.empty())
        std::fprintf(stderr, "qk: %s\n", message.c_str());
    return ok;
}

// The disc's names do not depend on case.
bool hasFileIgnoringCase(const std::filesystem::path& directory, const std::string& name)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
    {
        const std::string candidate = entry.path().filename().string();
        if (candidate.size() != name.size() || !entry.is_regular_file(error))
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(candidate[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (same)
            return true;
    }
    return false;
}

// One clear line naming what is missing, for a data root that cannot be used.
bool checkDataRoot(const std::string& root)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(root, error))
    {
        std::fprintf(stderr, "qk: data root '%s' is not a directory (expected secure_fat.gf and bundle_WII.ipk in it; "
                             "see --data)\n", root.c_str());
        return false;
    }
    for (const char* file : {"secure_fat.gf", "bundle_WII.ipk"})
    {
        if (!hasFileIgnoringCase(root, file))
        {
            std::fprintf(stderr, "qk: data root '%s' has no %s (expected %s)\n", root.c_str(), file,
                         (fs::path(root) / file).c_str());
            return false;
        }
    }
    return true;
}
// The game option "root" moves the data root to a folder of the disc: a
// file missing there is the option's fault, not a damaged disc.
void reportUnreadableData(const std::string& dataDir, const char* file)
{
    const QAN::XMLConfig* config = QAN::Singletons::get()->m_Config;
    const std::string root = config && !config->m_root.isEmpty() ? config->m_root.cStr() : "";
    // Disc paths start at the data root whatever their leading separators.
    const std::filesystem::path folder =
        std::filesystem::path(dataDir) / root.substr(std::min(root.find_first_not_of("/\\"), root.size()));
    std::error_code error;
    if (root.empty())
        std::fprintf(stderr, "qk: data root '%s': %s could not be read (damaged?)\n", dataDir.c_str(), file);
    else if (!std::filesystem::is_directory(folder, error))
        std::fprintf(stderr, "qk: cannot use root '%s': no such folder in the data root '%s'\n", root.c_str(),
                     dataDir.c_str());
    else if (!hasFileIgnoringCase(folder, file))
        std::fprintf(stderr, "qk: cannot use root '%s': it has no %s (data root '%s')\n", root.c_str(), file,
                     dataDir.c_str());
    else
        std::fprintf(stderr, "qk: root '%s' of data root '%s': %s could not be read (damaged?)\n", root.c_str(),
                     dataDir.c_str(), file);
}

// The online configuration, read when given; without one (or with a
// refused one) the network stand-in has no network and every online feature
// goes offline through its own error path. Its values are never printed.
void startOnlineServices(const QAN::HostOptions& host)
{
    std::string path = host.onlineConfig;
    if (path.empty())
        if (const char* fromEnvironment = std::getenv("QK_ONLINE_CONFIG"))
            path = fromEnvironment;
    if (path.empty())
        return;
    QAN::OnlineConfig config;
    std::string error;
    if (!config.load(path.c_str(), &error))
    {
        std::fprintf(stderr, "qk: online configuration '%s' refused: %s; staying offline\n", path.c_str(),
                     error.c_str());
        return;
    }
    config.apply();
    QAN::GaveloxWiiManager::GetInstance().SetServiceURL(config.gvxUrl.c_str());
    std::printf("Online services configured (network: host)\n");
}

// The network manager's state and error and the holder of the shared HTTP
// connection, each frame.
void foldNetworkDigest(digest::Hasher& out, void*)
{
    const QAN::WiiNetworkManager* network = QAN::WiiNetworkManager::Instance();
    out.s32v(network ? network->GetState() : -1);
    out.s32v(network ? network->GetLastUserErrorCode() : 0);
    s32 holder = QAN::NHTTP::eNONE;
    for (s32 owner = 0; owner < QAN::NHTTP::eMAX; ++owner)
        if (QAN::NHTTP::IsInControl(static_cast<QAN::NHTTP::eOwnerPriority>(owner)))
            holder = owner;
    out.s32v(holder);
}

// The shop: the connection's state, the shop manager's lists and each tab's
// products in order, with what a cover shows of them.
void foldShopDigest(digest::Hasher& out, void*)
{
    const QAN::QK_ConnectionManager_Wii* connection = QAN::QK_ConnectionManager_Wii::getptr();
    out.s32v(connection ? s32(connection->getState()) : -1);
    const QAN::QK_ShopManager* manager = QAN::QK_ShopManager::get();
    if (!manager)
        return;
    out.s32v(manager->m_isDlcListInit * 2 + manager->m_isUlcListInit);
    for (u32 tab = 0; tab < QAN::EShopFilter_Max; ++tab)
    {
        const auto& products = manager->getProductList(QAN::EShopFilter(tab));
        out.u32v(products.size());
        for (const QAN::QK_ShopProduct* product : products)
        {
            out.bytes(product->m_title.cStr(), product->m_title.getLen());
            out.bytes(product->m_priceStr.cStr(), product->m_priceStr.getLen());
            out.s32v(product->m_price);
            out.s32v(product->m_songGameMode);
            out.s32v(product->m_isPurchased * 2 + product->m_isDownloaded);
            out.s32v(product->m_highlightValue);
        }
    }
}

// The online dance floor's client: session, error, token, server time and
// queue, each frame.
void foldDanceFloorDigest(digest::Hasher& out, void*)
{
    out.u32v(QAN::GaveloxWiiManager::GetInstance().StateDigest());
    // The playlist: where its loop is, the current song and its phases in
    // local milliseconds.
    if (const QAN::QK_Playlist* playlist = QAN::QK_Playlist::getptr())
    {
        out.u32v(u32(playlist->getCurrentAction()));
        out.u32v(playlist->hasPlaylist() ? 1u : 0u);
        out.u64v(playlist->getCurrentSongID());
        for (const f64 t : {playlist->getPresentationStartTime(), playlist->getCurrentSongStartTime(),
                            playlist->getCurrentSongEndTime(), playlist->getRecapRequestTime(),
                            playlist->getWorldRecapEndTime(), playlist->getNextRequestTime()})
            out.u64v(u64(s64(std::llround(t * 1000.0))));
        out.u64v(u64(playlist->getServerTimeOffset()));
    }
    // The floor song's HUD: the rank on the race line and the notification
    // state of the banner.
    const QAN::QK_GameModule_Gameplay_GVX* module = QAN::QK_GameModule_Gameplay_GVX::getRunning();
    const auto* node = module ? QAN::DynamicCast<QAN::QK_GM_FlowNodeScreen>(
                                        module->getFlowNode(QAN::QK_GameModule_Gameplay_GVX::ENode_Ingame))
                              : nullptr;
    if (const auto* ingame = node ? QAN::DynamicCast<QAN::QK_GS_GVX_Ingame>(node->m_screen) : nullptr)
    {
        out.u32v(u32(ingame->m_RankDisplayed));
        out.u32v(u32(ingame->m_lastNotificationState));
        out.u32v(u32(ingame->m_currentNotificationState));
    }
}
} // namespace

namespace
{
// Said once; the run goes on. Frames are written from the disc-error thread too.
std::atomic<bool> s_screenshotFailed{false};
// The last loop pass written, for the frame budget of the nested frames.
std::atomic<u64> s_lastLoopPass{0};

// The video interface and its outputs: a window unless headless (a host
// without a display runs headless and says so), frame files on request.
bool startVideo(QAN::HostOptions& host)
{
    if (!host.headless)
    {
        std::string reason;
        if (!vi::openWindow("QK", reason))
        {
            std::fprintf(stderr, "qk: no display (%s); running headless\n", reason.c_str());
            host.headless = true;
            host.fixedStep = true;
        }
    }
    vi::init(host.headless ? vi::Backend_Headless : vi::Backend_Timer);
    // Large draws and copies are shared by this many threads; the pictures
    // do not depend on the count. By default one a core the process may run
    // on, at most four: more threads than cores would only wait for each other.
    u32 drawThreads = host.drawThreads;
    if (drawThreads == 0)
        drawThreads = std::clamp(os::hostCoreCount(), 1u, 4u);
    gx::setDrawThreads(drawThreads);
    // The console's default picture until the graphics back end sets its mode.
    vi::configure(vi::RenderMode{});
    if (host.screenshotEvery != 0)
    {
        std::string error;
        if (!vi::startFileOutput(host.screenshotEvery, host.screenshotDir.c_str(), error))
        {
            std::fprintf(stderr, "qk: %s\n", error.c_str());
            vi::shutdown();
            vi::closeWindow();
            return false;
        }
    }
    return true;
}

// --battle, --mashup and --partymaster: at the end of a start's frame the
// chosen song becomes the start's song (looked up by map name in any mode
// and version) and the game goes to the mode's gameplay module, as a
// game-mode cover would. A mode whose module the game makes only on a
// player's pick has it made first.
void startModesOnSongs(const char* mode, QAN::EGameModule module,
                       const std::vector<QAN::HostOptions::SongStart>& starts, u64 frame)
{
    for (const QAN::HostOptions::SongStart& start : starts)
    {
        if (frame != start.frame)
            continue;
        QAN::QK_GameManager* game = QAN::QK_GameManager::getptr();
        QAN::QK_GameModulesManager* modules = QAN::QK_GameModulesManager::getptr();
        if (modules)
            modules->makeOfferedModule(module);
        QAN::QK_SongDatabase* songs = QAN::QK_SongDatabase::getptr();
        QAN::QK_SongDatabaseEntry* song =
            songs ? songs->getSongEntry(QAN::String8(start.song.c_str()), QAN::SongGameMode_Max,
                                        QAN::SongVersion_Any, -1)
                  : nullptr;
        const char* refused = !game || !modules ? ": the game has no manager"
                              : !song || !song->getDescriptor() ? ": the song database has no such song"
                                                                : "";
        if (*refused == '\0')
        {
            game->setCurrentSongEntry(song, 0);
            game->setCurrentSongMapName(song->getDescriptor()->getMapName());
            game->setCurrentGameplayModule(module);
            modules->gotoGameModule(module, 0);
        }
        std::printf("qk: %s on %s asked at frame %llu%s\n", mode, start.song.c_str(),
                    static_cast<unsigned long long>(frame), refused);
        std::fflush(stdout);
    }
}

// --nand-fault and --save-at: the fault is armed first, so a save asked
// for at the same frame meets it.
const QAN::HostOptions* s_host = nullptr;
// --fitness: the workout's way in, and its pages' buttons.
std::unique_ptr<QAN::HostWorkout> s_workout;

// --sd-move: asked once the SD card manager is ready, its end logged once.
void sdMoveAfterPass(const QAN::HostOptions& host, u64 frame)
{
    static bool asked = false, reported = false;
    if (host.sdMoveAt == 0 || frame < host.sdMoveAt || reported)
        return;
    QAN::QK_SDManager* card = QAN::QK_SDManager::getptr();
    if (!card || !card->IsReady())
        return;
    const char* way = host.sdMoveToCard ? "to the card" : "from the card";
    if (!asked)
    {
        asked = true;
        if (host.sdMoveToCard)
            card->MoveToSD(host.sdMoveIndex);
        else
            card->MoveFromSD(host.sdMoveIndex);
        std::printf("qk: SD move of content %d %s asked at frame %llu\n", host.sdMoveIndex, way,
                    static_cast<unsigned long long>(frame));
        std::fflush(stdout);
        return;
    }
    reported = true;
    const bool success = card->getResult() == QAN::QK_SDManager::Result_Success;
    std::printf("qk: SD move of content %d %s ended at frame %llu: %s\n", host.sdMoveIndex, way,
                static_cast<unsigned long long>(frame), success ? "success" : "failed");
    std::fflush(stdout);
}

// --sd-fault: the card's condition from the end of its first frame, and the
// card as it was from the end of its last.
void sdFaultAfterPass(const QAN::HostOptions& host, u64 frame)
{
    using QAN::HostOptions;
    static cnt::sd::CardState before = cnt::sd::Card_Absent;
    const bool titleFault = host.sdFault == HostOptions::SdFault_TitleOutdated ||
                            host.sdFault == HostOptions::SdFault_TitleDamaged;
    if (host.sdFaultFrom != 0 && frame == host.sdFaultFrom)
    {
        static constexpr cnt::sd::CardState CARD[] = {cnt::sd::Card_Absent, cnt::sd::Card_WriteProtected,
                                                      cnt::sd::Card_Incompatible, cnt::sd::Card_Corrupt};
        if (titleFault)
            cnt::sd::setTitleFault(host.sdFault == HostOptions::SdFault_TitleOutdated ? cnt::sd::Title_Outdated
                                                                                     : cnt::sd::Title_Damaged);
        else
        {
            before = cnt::sd::cardState();
            cnt::sd::setCard(CARD[host.sdFault]);
        }
        std::printf("qk: SD card fault %s from frame %llu\n", HostOptions::sdFaultName(host.sdFault),
                    static_cast<unsigned long long>(frame));
        std::fflush(stdout);
    }
    else if (host.sdFaultUntil != 0 && frame == host.sdFaultUntil)
    {
        if (titleFault)
            cnt::sd::setTitleFault(cnt::sd::Title_Ok);
        else
            cnt::sd::setCard(before);
        std::printf("qk: SD card fault %s lifted at frame %llu\n", HostOptions::sdFaultName(host.sdFault),
                    static_cast<unsigned long long>(frame));
        std::fflush(stdout);
    }
}

// The shop manager's tabs, each product with its price text, logged each
// time one of its lists is built again.
void shopTabsAfterPass(u64 frame)
{
    static s32 s_logged = 0;
    QAN::QK_ShopManager* manager = QAN::QK_ShopManager::get();
    if (!manager)
        return;
    const s32 built = manager->m_isDlcListInit * 2 + manager->m_isUlcListInit;
    if (built == s_logged)
        return;
    s_logged = built;
    if (built == 0)
        return;
    static const char* const names[] = {"highlights", "songs", "alternate", "party", "purchased"};
    std::printf("qk: shop lists (songs %s, mojo %s) at frame %llu\n", manager->m_isDlcListInit ? "in" : "out",
                manager->m_isUlcListInit ? "in" : "out", static_cast<unsigned long long>(frame));
    for (u32 tab = 0; tab < QAN::EShopFilter_Max; ++tab)
    {
        std::printf("qk: shop tab %s:", names[tab]);
        for (const QAN::QK_ShopProduct* product : manager->getProductList(QAN::EShopFilter(tab)))
            std::printf(" [%s, mode %d, %s]", product->m_title.cStr(), product->m_songGameMode,
                        product->m_priceStr.cStr());
        std::printf("\n");
    }
    std::fflush(stdout);
}

// --shop-connect: the connection is asked for at its frame. --shop-buy: the
// connection is asked for at the purchase's frame unless it was already,
// the song bought through the shop manager once its list of the shop's
// songs is in, the end logged once.
void shopBuyAfterPass(const QAN::HostOptions& host, u64 frame)
{
    using QAN::QK_ConnectionManager_Wii;
    enum Stage
    {
        Waiting,
        Connecting,
        Buying,
        Done
    };
    static Stage stage = Waiting;
    static bool asked = false;
    QK_ConnectionManager_Wii* shop = QK_ConnectionManager_Wii::getptr();
    if (!shop)
        return;
    const auto frameText = static_cast<unsigned long long>(frame);
    const bool buyDue = !host.shopBuys.empty() && frame >= host.shopBuys.front().frame;
    if (!asked && ((host.shopConnectAt != 0 && frame >= host.shopConnectAt) || buyDue))
    {
        asked = true;
        shop->ConnectSilently();
        std::printf("qk: shop connection asked at frame %llu\n", frameText);
        std::fflush(stdout);
        if (stage == Waiting && buyDue)
            stage = Connecting;
        return;
    }
    if (!buyDue || stage == Done)
        return;
    if (stage == Waiting)
        stage = Connecting;
    const std::string& song = host.shopBuys.front().song;
    if (shop->getState() == QK_ConnectionManager_Wii::State_Error_PendingReconnect_Do)
    {
        stage = Done;
        std::printf("qk: shop purchase of %s failed at frame %llu (%s)\n", song.c_str(), frameText,
                    shop->getLastDownloadOutcome() == QK_ConnectionManager_Wii::Download_Failed ? "download"
                                                                                               : "connection");
        std::fflush(stdout);
        return;
    }
    QAN::QK_ShopManager* manager = QAN::QK_ShopManager::get();
    if (shop->getState() != QK_ConnectionManager_Wii::State_Ready_Do || !manager || !manager->isDlcListReady())
        return;
    if (stage == Connecting)
    {
        stage = Done;
        const s32 packs = shop->GetNbDlcMapOnServer();
        for (QAN::QK_ShopProduct* product : manager->getProductList(QAN::EShopFilter_Highlights))
        {
            if (!product->m_isDlc || (product->m_songName != song.c_str() && product->m_mapName != song.c_str()))
                continue;
            const s32 pack = product->m_index;
            const s32 price = product->m_price;
            if (manager->buyDLC(product, true))
                stage = Buying;
            std::printf("qk: shop buys %s (pack %d of %d, %d points of %d) at frame %llu\n", song.c_str(), pack, packs,
                        price, QAN::SHO_UserBalanceGet(), frameText);
            std::fflush(stdout);
            return;
        }
        std::printf("qk: shop has no song %s among %d at frame %llu\n", song.c_str(), packs, frameText);
        std::fflush(stdout);
        return;
    }
    stage = Done;
    const char* outcome = shop->getLastDownloadOutcome() == QK_ConnectionManager_Wii::Download_Bought ? "bought"
                                                                                                      : "cancelled";
    std::printf("qk: shop purchase of %s ended at frame %llu: %s, balance %d\n", song.c_str(), frameText, outcome,
                QAN::SHO_UserBalanceGet());
    std::fflush(stdout);
}

void nandAfterPass(u64 frame)
{
    if (!s_host)
        return;
    const QAN::HostOptions& host = *s_host;
    if (host.nandFault != QAN::HostOptions::NandFault_None && frame == host.nandFaultAt)
    {
        switch (host.nandFault)
        {
        case QAN::HostOptions::NandFault_FailAfter:
            nand::failNextWriteAfter(host.nandFaultBytes, nand::Result_MediaError);
            break;
        case QAN::HostOptions::NandFault_Commit:
            nand::injectFault(nand::Fault_Commit, 1, nand::Result_Fatal);
            break;
        case QAN::HostOptions::NandFault_Full:
            nand::setQuota(0, nand::UNLIMITED_FILES);
            nand::failNextWriteAfter(0, nand::Result_NoSpace);
            break;
        case QAN::HostOptions::NandFault_Slow:
            nand::slowNextWrites(1, QAN::HostOptions::NAND_SLOW_WRITE_MS);
            break;
        default:
            break;
        }
    }
    for (const QAN::HostOptions::GameMessage& message : host.gameMessages)
    {
        if (frame != message.frame)
            continue;
        QAN::TRCManagerAdapter* messages = QAN::TRCManagerAdapter::getptr();
        const QAN::TRCMessage_Base* box =
            messages ? messages->addGameplayMessage(QAN::ErrorContext(message.context), 0) : nullptr;
        std::printf("qk: game message %u raised at frame %llu%s\n", message.context,
                    static_cast<unsigned long long>(frame), box ? "" : ": the game has no message for it");
        std::fflush(stdout);
    }
    startModesOnSongs("battle", QAN::EGameModule_GP_Battle, host.battles, frame);
    startModesOnSongs("mash-up", QAN::EGameModule_GP_MashUp, host.mashups, frame);
    // Made on the first pass: a module needs frames to get through its
    // initialisation before a switch to it is taken.
    if (frame == 1 && !host.partyMasters.empty())
        if (QAN::QK_GameModulesManager* modules = QAN::QK_GameModulesManager::getptr())
            modules->makeOfferedModule(QAN::EGameModule_GP_PartyMaster);
    startModesOnSongs("party master", QAN::EGameModule_GP_PartyMaster, host.partyMasters, frame);
    for (const QAN::HostOptions::SongStart& pick : host.partyMasterPicks)
        if (frame == pick.frame)
        {
            // What the panel at that position sends when the master validates it.
            QAN::QK_GameModuleEvent_PartyMaster_InputChoice input;
            input.m_choice = pick.song[0] - '0';
            QAN::QK_GameModulesManager::broadcastToModules(input);
            std::printf("qk: party master picks panel %d at frame %llu\n", input.m_choice,
                        static_cast<unsigned long long>(frame));
            std::fflush(stdout);
        }
    if (host.noHelpScreens && frame == 1)
    {
        QAN::QK_GameManager* game = QAN::QK_GameManager::getptr();
        if (game)
            game->setOptions(game->getOption(QAN::QK_GameManager::PictoOption),
                             game->getOption(QAN::QK_GameManager::FeedbackOption), 0,
                             game->getOption(QAN::QK_GameManager::AutoDanceOption));
        std::printf("qk: help screens %s\n", game ? "off" : "not switched off: the game has no manager");
        std::fflush(stdout);
    }
    if (host.keyboardAt != 0 && frame == host.keyboardAt)
    {
        const bool asked = QAN::QK_GS_Keyboard::askParentalCode(host.keyboardFor);
        std::printf("qk: parental code asked at frame %llu%s\n", static_cast<unsigned long long>(frame),
                    asked ? "" : ": the game has no module manager");
        std::fflush(stdout);
    }
    if (host.dancerCardsAt != 0 && frame == host.dancerCardsAt)
    {
        QAN::QK_GameManager* game = QAN::QK_GameManager::getptr();
        u32 made = 0;
        const QAN::QK_AvatarDatabase* avatars = QAN::QK_AvatarDatabase::s_instance;
        for (const QAN::HostOptions::DancerCard& wanted : host.dancerCards)
        {
            const u64 avatar = wanted.avatar && avatars ? avatars->makeCurrentQKAvatarUniqueID(wanted.avatar) : 0;
            QAN::QK_Dancercard* card =
                    game ? game->addNewUserDancerCard(QAN::String8(wanted.name.c_str()), 0xFFFFFFFFu, QAN::String8(),
                                                      QAN::String8(), QAN::String8(), avatar, false)
                         : nullptr;
            if (!card)
                continue;
            card->m_songScoreAverage = wanted.stars;
            ++made;
        }
        std::printf("qk: %u of %u dancer cards made at frame %llu\n", made, unsigned(host.dancerCards.size()),
                    static_cast<unsigned long long>(frame));
        std::fflush(stdout);
    }
    if (host.mojoAt != 0 && frame == host.mojoAt)
    {
        QAN::QK_MojoManager* mojo = QAN::QK_MojoManager::getptr();
        if (mojo)
            mojo->addMojo(host.mojo, QAN::eMojoGainType_NonSpecified, QAN::PLAYER_0);
        std::printf("qk: mojo wallet %u at frame %llu\n", mojo ? mojo->getCurrentMojoAmount() : 0u,
                    static_cast<unsigned long long>(frame));
        std::fflush(stdout);
    }
    if (host.sdPaceAt != 0 && frame == host.sdPaceAt)
    {
        cnt::sd::setPace(host.sdPace);
        std::printf("qk: SD card transfers paced at %u bytes a second from frame %llu\n", host.sdPace,
                    static_cast<unsigned long long>(frame));
        std::fflush(stdout);
    }
    if (host.recapsAt != 0 && frame == host.recapsAt)
    {
        QAN::QK_GameManager* game = QAN::QK_GameManager::getptr();
        QAN::QK_PlayerJourney* journey = game ? game->getPlayerJourney() : nullptr;
        if (journey)
            journey->m_reachedRecapsCount = host.recaps;
        std::printf("qk: %u results pages reached at frame %llu\n", journey ? journey->m_reachedRecapsCount : 0u,
                    static_cast<unsigned long long>(frame));
        std::fflush(stdout);
    }
    for (const QAN::HostOptions::SdCardChange& change : host.sdCardChanges)
    {
        if (frame != change.frame)
            continue;
        if (change.kind == QAN::HostOptions::SdCard_RemoveDuringTransfer)
        {
            cnt::sd::removeCardDuringTransfer(change.bytes);
            std::printf("qk: SD card to be removed after %u bytes of the next transfer, from frame %llu\n",
                        change.bytes, static_cast<unsigned long long>(frame));
            std::fflush(stdout);
            continue;
        }
        static constexpr cnt::sd::CardState STATES[] = {cnt::sd::Card_Absent, cnt::sd::Card_Inserted,
                                                        cnt::sd::Card_WriteProtected, cnt::sd::Card_Corrupt};
        static constexpr const char* NAMES[] = {"removed", "inserted", "inserted write-protected",
                                                "inserted unreadable"};
        cnt::sd::setCard(STATES[change.kind]);
        std::printf("qk: SD card %s at frame %llu\n", NAMES[change.kind], static_cast<unsigned long long>(frame));
        std::fflush(stdout);
    }
    sdFaultAfterPass(host, frame);
    sdMoveAfterPass(host, frame);
    // The tabs first: a purchase made in this pass resets the lists it saw.
    if (host.shopConnectAt != 0 || !host.shopBuys.empty())
        shopTabsAfterPass(frame);
    shopBuyAfterPass(host, frame);
    if (host.saveAt != 0 && frame == host.saveAt)
    {
        QAN::QK_SaveManager* saves = QAN::QK_SaveManager::getptr();
        const int result = saves ? saves->save() : 1;
        std::printf("qk: save asked at frame %llu: result %d\n", static_cast<unsigned long long>(frame), result);
        std::fflush(stdout);
    }
}

// The remotes' motors: each start of a motor is a line of the verbose log
// (who rumbled, and when), and the starts so far and the running motors
// join the digest.
u32 s_motorStartsSeen[remote::CHANNEL_COUNT] = {};

void motorAfterPass(u64 frame)
{
    if (!s_host || !s_host->verbose)
        return;
    for (s32 chan = 0; chan < remote::CHANNEL_COUNT; ++chan)
    {
        const u32 starts = remote::motorStarts(chan);
        if (starts == s_motorStartsSeen[chan])
            continue;
        s_motorStartsSeen[chan] = starts;
        std::printf("qk: remote %d motor started at frame %llu (%u starts)\n", int(chan),
                    static_cast<unsigned long long>(frame), starts);
        std::fflush(stdout);
    }
}

void foldMotorDigest(digest::Hasher& out, void*)
{
    for (s32 chan = 0; chan < remote::CHANNEL_COUNT; ++chan)
    {
        out.u32v(remote::motorStarts(chan));
        out.u8v(remote::motorRunning(chan) ? 1 : 0);
    }
}

void videoAfterPass(u64 frame, void*)
{
    nandAfterPass(frame);
    motorAfterPass(frame);
    if (s_workout)
        s_workout->afterPass(frame);
    s_lastLoopPass = frame;
    std::string error;
    if (!vi::outputLoopPass(frame, error) && !s_screenshotFailed.exchange(true))
        std::fprintf(stderr, "qk: %s\n", error.c_str());
    vi::presentWindow();
}

// Frames shown while the loop itself waits (the HOME menu, the disc-error
// message), in files of their own: DIR/<prefix>_000010.png ... They count
// towards --frames too: a run with a frame budget ends even while they hold
// the game (a fatal disc error holds it for good).
void videoNestedFrame(const char* prefix, u64 frame, const void* budgetContext)
{
    static std::atomic<u64> s_nestedFrames{0};
    static std::atomic<bool> s_budgetPressed{false};
    const u32 budget = *static_cast<const u32*>(budgetContext);
    const u64 shown = s_nestedFrames.fetch_add(1) + 1;
    if (budget != 0 && s_lastLoopPass.load() + shown >= budget && !s_budgetPressed.exchange(true))
        os::pressPowerButton();
    std::string error;
    if (!vi::outputNestedFrame(prefix, frame, error) && !s_screenshotFailed.exchange(true))
        std::fprintf(stderr, "qk: %s\n", error.c_str());
}

void videoAfterHomeMenuFrame(u64 frame, void* budget)
{
    videoNestedFrame("home", frame, budget);
    vi::presentWindow();
}

// On the disc-error thread: the window (main thread only) keeps the last
// picture the loop showed.
void videoAfterDiscErrorFrame(u64 frame, void* budget) { videoNestedFrame("disc", frame, budget); }

void stopVideo()
{
    vi::stopFileOutput();
    vi::shutdown();
    vi::closeWindow();
}

// The drive condition asked for with --disc-fault, on the console clock:
// frame F is F frame times from now, the loop's F-th pass while the game
// runs (frames of the disc message count while that holds it).
void scheduleDiscFault(const QAN::HostOptions& host)
{
    if (host.discFaultFrom == 0)
        return;
    const s64 frame = QAN::ApplicationFramework::frameTicks();
    const s64 now = os::getTime();
    // On the fixed-step clock the step that starts pass F reaches `from`:
    // the drive is in fault from the start of that pass.
    const s64 from = now + s64(host.discFaultFrom) * frame;
    const s64 until = host.discFaultUntil != 0 ? now + s64(host.discFaultUntil) * frame : 0;
    dvd::scheduleCondition(host.discFaultStatus, from, until);
}
} // namespace

int main(int argc, char** argv)
{
    using namespace QAN;

    HostOptions host = HostOptions::parse(argc, argv);
    if (!host.error.empty())
    {
        std::fprintf(stderr, "qk: %s\n", host.error.c_str());
        return 2;
    }
    for (const std::string& warning : host.warnings)
        std::fprintf(stderr, "qk: %s\n", warning.c_str());
    if (host.help)
    {
        std::fputs(HostOptions::usage().c_str(), stdout);
        return 0;
    }
    if (host.version)
    {
        std::printf("QK %s\n", QK_VERSION_TEXT);
        return 0;
    }
    if (host.verbose)
        setLogLevel(LogLevel_Verbose);

    if (!checkDataRoot(host.dataDir))
        return 1;

    // The console's main starts the video interface, the disc and the
    // contents library, then installs the CPU-error policy.
    if (!dvd::init(host.dataDir.c_str()))
    {
        std::fprintf(stderr, "qk: data root '%s' cannot be mounted as the disc\n", host.dataDir.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(host.saveDir, error);
    if (nand::init(host.saveDir.c_str(), GAME_CODE) != nand::Result_Ok)
    {
        std::fprintf(stderr, "qk: save directory '%s' cannot be used for internal memory\n", host.saveDir.c_str());
        dvd::shutdown();
        return 1;
    }
    cnt::init(host.saveDir.c_str());
    cnt::sd::setPace(host.sdPaceAt == 0 ? host.sdPace : 0);
    // Console settings (language, parental control, ...) from the save root;
    // a missing file gives the console's defaults.
    sysconfig::setWarningSink([](const char* text, void*) { QAN_LOG_WARNING("console settings: %s", text); }, nullptr);
    sysconfig::load(host.saveDir.c_str());
    profanity::init(host.saveDir.c_str());
    if (!startVideo(host))
    {
        cnt::shutdown();
        nand::shutdown();
        dvd::shutdown();
        return 2;
    }
    const std::string persistentRoot = host.saveDir + "/persistent";
    std::filesystem::create_directories(persistentRoot, error);
    PersistentFileMemory::setStorageRoot(String8(persistentRoot.c_str()));
    remote::Config remoteConfig = remote::configFromEnvironment();
    if (!host.replayFile.empty())
    {
        remoteConfig.source = remote::Source_File;
        remoteConfig.replayPath = host.replayFile;
        remoteConfig.replay = nullptr;
    }
    if (!host.recordFile.empty())
        remoteConfig.recordPath = host.recordFile;
    std::string remoteError;
    if (!remote::init(remoteConfig, &remoteError))
    {
        std::fprintf(stderr, "qk: %s\n", remoteError.c_str());
        return 1;
    }
    if (host.micSource == "silence")
        nmic::hostUseSilence();
    else if (!host.micSource.empty())
    {
        std::string micError;
        if (!nmic::hostUseFile(host.micSource, &micError))
        {
            std::fprintf(stderr, "qk: --mic: %s\n", micError.c_str());
            return 1;
        }
    }
    startOnlineServices(host);
    os::setExitHook(&finishOutputsOnExit);
    Wii_SetFatalErrorLastWords(&cutRecordingOnFatalError);
    Wii_InstallRetailErrorHandler();
    os::startButtonWatcher();

    int status = 0;
    s_host = &host;
    if (host.workoutFrame)
        s_workout = std::make_unique<QAN::HostWorkout>(host.workoutProgramme, host.workoutFrame,
                                                       host.workoutSongs);
    {
        ApplicationFramework_WII framework;
        framework.setFrameBudget(host.frames);
        framework.setFixedStep(host.fixedStep);
        framework.setDigestEvery(host.digestEvery);
        Frise::setShowCollision(host.showCollision);
        // After the clock mode and the digest: the mix is paced by that clock
        // and joins the digest.
        if (!openSoundOutput(host))
        {
            stopVideo();
            os::stopButtonWatcher();
            os::setExitHook(nullptr);
            remote::shutdown(nullptr);
            cnt::shutdown();
            nand::shutdown();
            dvd::shutdown();
            return 1;
        }
        if (host.digestEvery != 0)
        {
            vi::addVideoDigestStream();
            digest::addStream("network", &foldNetworkDigest, nullptr);
            digest::addStream("gvx", &foldDanceFloorDigest, nullptr);
            digest::addStream("shop", &foldShopDigest, nullptr);
            digest::addStream("motor", &foldMotorDigest, nullptr);
        }
        framework.setPassHook(&videoAfterPass, nullptr);
        SystemAdapter_HomeButton::setFrameHook(&videoAfterHomeMenuFrame, &host.frames);
        TRCManagerAdapter_WII::setDiscErrorFrameHook(&videoAfterDiscErrorFrame, &host.frames);
        if (host.verbose)
            std::printf("Start-up steps:\n");
        if (host.verbose)
            framework.setStepObserver(&printSteps, nullptr);

        framework.setStartMapTape(String8(host.mapTape.c_str()));
        framework.setStartMapList(String8(host.mapList.c_str()));
        framework.setStartMapAsMenu(host.mapAsMenu);
        if (!host.mapMusicInput.empty())
        {
            const std::string& m = host.mapMusicInput;
            const size_t eq = m.find('='), at = m.find('@', eq);
            framework.setStartMapMusicInput(String8(m.substr(0, eq).c_str()),
                                            u32(std::strtoul(m.c_str() + eq + 1, nullptr, 10)),
                                            u32(std::strtoul(m.c_str() + at + 1, nullptr, 10)));
        }
        if (!host.mapFeedback.empty())
        {
            const size_t comma = host.mapFeedback.find(',');
            const size_t second = host.mapFeedback.find(',', comma + 1);
            const std::string material = host.mapFeedback.substr(comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1);
            const u32 frame = second == std::string::npos ? 0u : u32(std::strtoul(host.mapFeedback.c_str() + second + 1, nullptr, 10));
            framework.setStartMapFeedback(String8(host.mapFeedback.substr(0, comma).c_str()), String8(material.c_str()), frame);
        }
        bool ok = framework.init(String8("WII"), String8(host.optionText.c_str()), Path());
        if (ok && (!framework.isSecureFatLoaded() || !framework.isMainBundleRegistered()))
        {
            reportUnreadableData(host.dataDir, framework.isSecureFatLoaded() ? "bundle_WII.ipk" : "secure_fat.gf");
            ok = false;
            status = 1;
        }
        else if (!ok)
            status = 1;
        if (ok)
        {
            scheduleDiscFault(host);
            // Only the first frame's steps are listed.
            if (host.verbose)
            {
                std::printf("First frame:\n");
                framework.runPass();
                framework.setStepObserver(nullptr, nullptr);
            }
            // The sound plays through the engine's voices into the mix (and
            // the digest) until the loop ends.
            const Path hostSoundPath(host.playSound.c_str());
            Sound hostSound(hostSoundPath);
            MemorySoundPlayer hostSoundPlayer;
            if (!host.playSound.empty() &&
                (!hostSound.loadFile(hostSoundPath) ||
                 !hostSoundPlayer.play(hostSound, true, aulo::SoundBase::ms_allOutDevices)))
                std::fprintf(stderr, "qk: --play-sound %s: the sound cannot play\n", host.playSound.c_str());
            // The text line joins every frame's drawing until the loop ends.
            HostTextLine hostText;
            if (!host.text.empty())
            {
                if (hostText.start(host.text, host.textEffect, host.textPlain))
                    framework.setDrawHook([](void* line) { static_cast<HostTextLine*>(line)->draw(); }, &hostText);
                else
                    std::fprintf(stderr, "qk: --text: the line cannot be shown\n");
            }
            framework.update();
            framework.setDrawHook(nullptr, nullptr);
        }
        framework.destroy();
    }
    stopVideo();
    os::stopButtonWatcher();
    os::setExitHook(nullptr);
    WiiNetworkManager::destroy();
    NHTTP::Cleanup();
    if (!finishOutputsOnExit(os::ExitKind_Shutdown) && status == 0)
        status = os::EXIT_HOOK_FAILED;
    cnt::shutdown();
    profanity::shutdown();
    nand::shutdown();
    dvd::shutdown();
    return status;
}
