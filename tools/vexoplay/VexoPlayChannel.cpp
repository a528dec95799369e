#include "VexoPlayChannel.h"
#include "VexoPlaySound.h"

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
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

// RGBA8 tiles (4 x 4 texels: alpha/red pairs, then green/blue pairs) back to rows.
std::vector<uint8_t> untileRgba8(const uint8_t* tiles, uint32_t w, uint32_t h)
{
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    const uint32_t tilesX = (w + 3) / 4;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint8_t* tile = tiles + (size_t(y / 4) * tilesX + x / 4) * 64;
            const uint32_t i = (y % 4) * 4 + x % 4;
            uint8_t* px = &rgba[(size_t(y) * w + x) * 4];
            px[0] = tile[2 * i + 1];
            px[1] = tile[32 + 2 * i];
            px[2] = tile[32 + 2 * i + 1];
            px[3] = 255;
        }
    return rgba;
}

// Everything the player needs, made in order and taken down in reverse.
class ChannelStage
{
public:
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
        m_savedElapsed = Singletons::get()->m_elapsedTime;
        os::setClockMode(os::ClockMode_FixedStep);
        os::setWorkSettling(true);
        return true;
    }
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
    root = std::filesystem::temp_directory_path() / ("vexoplay_channel_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root, failure);
    name = std::filesystem::path(input).stem().string();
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
                const u32 frames = u32(std::lround(options.atSeconds * 60.0));
                VexoConsumer* consumer = player.getConsumer();
                WebMAudioSource* sound = consumer ? consumer->getAudioSource() : nullptr;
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
                            result.mix.resize(result.mix.size() + size_t(options.requestFrames) * 2, 0);
                            ++result.underruns;
                        }
                        heardFrames += options.requestFrames;
                    }
                }
                const TextureDyn* texture = consumer ? consumer->getTargetTexture() : nullptr;
                if (!texture || !texture->m_adapterimplementationData || !consumer->getCurrentlyDisplayed())
                    result.error = "the channel shows nothing";
                else
                {
                    result.width = texture->getSizeX();
                    result.height = texture->getSizeY();
                    result.rgba = untileRgba8(static_cast<const uint8_t*>(texture->m_adapterimplementationData),
                                              result.width, result.height);
                    result.ok = true;
                }
            }
            player.stop();
            player.discard();
            for (int pass = 0; pass < kMaxPasses && !player.isDiscarded(); ++pass)
            {
                stage.frame(player, kStartTime + f32(options.atSeconds));
                os::sleepMilliseconds(1);
            }
        }
    }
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
