/*
 * Stages a WebM clip in a private directory, plays it through the engine's video player in fixed
 * steps, and returns the channel's picture and the sound pulled for the mix. The directory serves
 * as the disc root, so the copy must exist before the engine parts start. Each step passes through
 * one frame routine, which sets the engine's shared elapsed time before updating the player and
 * the video adapter. Waiting for readiness, playing and discarding all use that routine. The
 * player is discarded while the engine parts still stand, and output files are written from the
 * result's own buffers after everything is down.
 */
#include "VexoPlayChannel.h"
#include "VexoPlaySound.h"

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/GFXAdapter_WII/TileForWii.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/file/FileServer.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/display/Texture.h"
#include "engine/file/BundleManager.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/singleton/Singletons.h"
#include "engine/vexo/VexoClockSystem.h"
#include "engine/vexo/VexoConsumer.h"
#include "engine/vexo/VexoPlayer.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/os/work.h"
#include "platform/vi/vi.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace vexoplay
{

namespace
{
using namespace QAN;

constexpr f32 kStartTime = 10.0f;  // the engine clock counts "not started" as 0
constexpr int kMaxPasses = 5000;   // frames waited for readiness or the discard
constexpr u32 kSettleSeconds = 10;
constexpr u64 kMixRate = 32000;

// Everything the player needs, made in order and taken down in reverse.
class ChannelStage
{
public:
    // Stops at the first part that fails, with `error` set, and leaves whatever was already made
    // to the destructor, which therefore has to cope with a half-built stage.
    bool start(const std::filesystem::path& root, std::string& error)
    {
        gx::init();
        vi::init(vi::Backend_Headless);
        m_gfx = std::make_unique<GFXAdapter_WII>();
        m_gfx->setResolution(640, 456);
        if (!m_gfx->init())
        {
            error = "the graphics adapter did not start";
            return false;
        }
        Texture::registerResourceClass();
        m_resources = std::make_unique<ResourceManager>();
        m_threads = new (MemoryId::mId_System) QAN_ThreadManager();
        if (!dvd::init(root.c_str()))
        {
            error = "the disc stand-in did not open " + root.string();
            return false;
        }
        // Set only once the disc is open, so that the destructor does not shut down one that never
        // opened.
        m_dvd = true;
        m_server = std::make_unique<FileServer>();
        m_bundles = std::make_unique<BundleManager>();
        m_files = std::make_unique<FileManager_QAN_WII>();
        m_video = VexoAdapter::create();
        if (!m_video || !m_video->getVexo())
        {
            error = "the video library did not start";
            return false;
        }
        // frame() overwrites this engine-wide value, so it is kept here for the destructor to put
        // back.
        m_savedElapsed = Singletons::get()->m_elapsedTime;
        os::setClockMode(os::ClockMode_FixedStep);
        os::setWorkSettling(true);
        return true;
    }
    // The parts are reset by hand because the disc shutdown and the thread manager's deletion must
    // fall between them; automatic member destruction would run only after this whole body.
    ~ChannelStage()
    {
        os::setWorkSettling(false);
        os::setClockMode(os::ClockMode_RealTime);
        if (m_video)
        {
            m_video->destroy();
            deleteCategory(m_video);
        }
        Singletons::get()->m_elapsedTime = m_savedElapsed;
        m_files.reset();
        m_bundles.reset();
        m_server.reset();
        if (m_dvd)
            dvd::shutdown();
        deleteCategory(m_threads);
        m_resources.reset();
        // These registrations are made through static calls and belong to no member, so resetting
        // the managers' pointers is not relied on to clear them.
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
        m_gfx.reset();
        vi::shutdown();
    }

    // One engine frame at `elapsed` seconds, workers settled as qk's
    // fixed-step loop settles them.
    void frame(VexoPlayer& player, f32 elapsed)
    {
        // The time is set before either update so that both work from the same instant. Workers
        // are settled after each update, which keeps rendering from depending on how fast the
        // host's threads ran.
        Singletons::get()->m_elapsedTime = elapsed;
        player.update(0.0);
        os::settleWork(os::secondsToTicks(kSettleSeconds));
        m_video->update(1.0f / 60.0f);
        os::settleWork(os::secondsToTicks(kSettleSeconds));
        m_video->render();
    }

    VexoAdapter* video() const { return m_video; }

private:
    std::unique_ptr<GFXAdapter_WII> m_gfx;
    std::unique_ptr<ResourceManager> m_resources;
    QAN_ThreadManager* m_threads = nullptr;
    bool m_dvd = false;
    std::unique_ptr<FileServer> m_server;
    std::unique_ptr<BundleManager> m_bundles;
    std::unique_ptr<FileManager_QAN_WII> m_files;
    VexoAdapter* m_video = nullptr;
    f32 m_savedElapsed = 0.0f;
};

// The clip goes under a private data root as "<name>.wii.webm", the name
// the player opens for "<name>.webm".
bool stageClip(const std::string& input, std::filesystem::path& root, std::string& name, std::string& error)
{
    std::error_code failure;
    // The process id keeps two simultaneous runs from sharing a directory.
    root = std::filesystem::temp_directory_path() / ("vexoplay_channel_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root, failure);
    // Only the last extension goes: "intro.webm" gives "intro", while "intro.wii.webm" gives
    // "intro.wii" and is staged as "intro.wii.wii.webm".
    name = std::filesystem::path(input).stem().string();
    // The tests run left to right, so nothing is copied when the directory could not be made or
    // the name is empty. An empty name sets no error code, hence the message without a reason.
    if (failure || name.empty() ||
        !std::filesystem::copy_file(input, root / (name + ".wii.webm"), std::filesystem::copy_options::overwrite_existing,
                                    failure))
    {
        error = "cannot stage " + input + (failure ? ": " + failure.message() : std::string());
        return false;
    }
    return true;
}
} // namespace

ChannelResult playOnChannel(const ChannelOptions& options)
{
    ChannelResult result;
    std::filesystem::path root;
    std::string name;
    if (!stageClip(options.input, root, name, result.error))
        return result;
    {
        // The inner block ends the stage, and with it the disc, before the directory beneath is
        // removed. The clock and player are declared after the stage and so are destroyed before
        // it.
        ChannelStage stage;
        if (stage.start(root, result.error))
        {
            VexoClockSystem clock;
            VexoPlayerParam param;
            param.m_videoPath = Path((name + ".webm").c_str());
            param.m_channelID = String8(options.channel.c_str());
            VexoPlayer player;
            player.init(&clock, param);
            player.prepare(0.0, 0.0);
            // The clock stands still at the start time here, so waiting uses up none of the clip.
            // The one-millisecond sleep makes the full wait last at least five seconds of host
            // time.
            for (int pass = 0; pass < kMaxPasses && !player.isReady() && !player.hasError(); ++pass)
            {
                stage.frame(player, kStartTime);
                os::sleepMilliseconds(1);
            }
            if (!player.isReady())
                result.error = "the clip never became ready";
            else
            {
                player.start();
                // Rounded to the nearest frame: 0.99 s is 59.4 and becomes 59 frames. Zero frames
                // skips the loop and reads whatever the readiness passes left on show.
                const u32 frames = u32(std::lround(options.atSeconds * 60.0));
                VexoConsumer* consumer = player.getConsumer();
                WebMAudioSource* sound = consumer ? consumer->getAudioSource() : nullptr;
                // Counts frames requested so far. With 512-frame requests, frame 1 allows 533 and
                // takes one; frame 24 allows 12800, exactly 25 requests, so it takes two. After 60
                // frames 62 requests have been made, since a 63rd would need 32256 of the 32000
                // allowed.
                u64 heardFrames = 0;
                for (u32 n = 1; n <= frames; ++n)
                {
                    stage.frame(player, kStartTime + f32(n) / 60.0f);
                    // The voice takes whole requests as the mixer's 32 kHz
                    // runs on: as many as fit into the frames played so far.
                    while (sound && heardFrames + options.requestFrames <= u64(n) * kMixRate / 60)
                    {
                        if (!pullVoiceRequest(*sound, options.requestFrames, result.mix))
                        {
                            // The failed pull left the mix at its old length, so a whole request
                            // of zeros is added: 1024 samples for 512 stereo frames.
                            result.mix.resize(result.mix.size() + size_t(options.requestFrames) * 2, 0);
                            ++result.underruns;
                        }
                        // Advances after an underrun too, because the mixer's time passes whether
                        // or not the source delivered.
                        heardFrames += options.requestFrames;
                    }
                }
                const TextureDyn* texture = consumer ? consumer->getTargetTexture() : nullptr;
                // A texture can only have come from a consumer, so the last test never
                // dereferences a null one.
                if (!texture || !texture->m_adapterimplementationData || !consumer->getCurrentlyDisplayed())
                    result.error = "the channel shows nothing";
                else
                {
                    result.width = texture->getSizeX();
                    result.height = texture->getSizeY();
                    result.rgba.resize(size_t(result.width) * result.height * 4);
                    const u32 tiledBytes = GDK_buffer_TiledSize(result.width, result.height, 32);
                    result.ok = GDK_buffer_UntileRGBA8ForWii(
                        result.rgba.data(), u32(result.rgba.size()),
                        static_cast<const u8*>(texture->m_adapterimplementationData), tiledBytes, result.width,
                        result.height);
                    if (!result.ok)
                        result.error = "the channel's texture cannot be read back";
                    // The picture is shown opaque whatever alpha the conversion left.
                    for (size_t i = 3; i < result.rgba.size(); i += 4)
                        result.rgba[i] = 255;
                }
            }
            // Reached even if the clip never became ready. Discarding takes further frames to
            // finish, so they are run, with the clock held at the final time, before the player
            // and stage go away.
            player.stop();
            player.discard();
            for (int pass = 0; pass < kMaxPasses && !player.isDiscarded(); ++pass)
            {
                stage.frame(player, kStartTime + f32(options.atSeconds));
                os::sleepMilliseconds(1);
            }
        }
    }
    // A failed removal is ignored so that it cannot replace the outcome of the playback.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    if (result.ok && !options.pngOutput.empty() &&
        !gx::writeRgbaPng(options.pngOutput.c_str(), result.rgba.data(), result.width, result.height))
    {
        result.ok = false;
        result.error = "cannot write " + options.pngOutput;
    }
    if (result.ok && !options.mixWavOutput.empty())
    {
        // An empty mix is an error only when a WAV was asked for; a silent clip can still succeed
        // with its picture alone.
        if (result.mix.empty())
        {
            result.ok = false;
            result.error = "the clip gives the channel no sound (the video source takes stereo only)";
        }
        else if (!writeWav16(options.mixWavOutput, result.mix, 2, u32(kMixRate)))
        {
            result.ok = false;
            result.error = "cannot write " + options.mixWavOutput;
        }
    }
    return result;
}

} // namespace vexoplay
