/*
 * Renders one container offline by running the voice library frame by frame as fast as the host
 * allows. render() reads the file, brings the library and engine up through Stage, and builds
 * either a memory voice or a streamed voice fed by an AdpcmMemoryProvider. Both are then driven
 * through the same base pointer until the sound ends or the time limit is reached. Closing the
 * output and saving the remote's capture come last, while the library is still up.
 */
#include "AuloRender.h"

#include "AdpcmMemoryProvider.h"
#include "MemoryStream.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Sounds/SoundParams.h"
#include "AuloEngine/Specific/_Wii/ADPCMStreamSoundNative_Wii.h"
#include "AuloEngine/Specific/_Wii/BufferSoundNative_Wii.h"
#include "platform/ax/AudioOutput.h"
#include "platform/ax/WavWriter.h"
#include "platform/ax/ax.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace aulorender
{

namespace
{
constexpr u32 kArenaBytes = 64u << 20;
// Bytes of one channel's stream buffer: half a second of ADPCM.
constexpr u64 kStreamBufferBytes = 9216;

// The host heap, with sample memory from the voice library's arena.
class ArenaAllocator : public aulocook::HostAllocator
{
public:
    void* mallocMem2Aligned32(u64 size, aulo::Memory::Type) override
    {
        // The arena takes a 32-bit size; a larger request is refused here because the cast would
        // wrap it to a small one.
        return size <= 0xFFFFFFFFull ? ax::arenaAlloc(u32(size)) : nullptr;
    }
    void freeMem2Aligned32(void* p) override { ax::arenaFree(p); }
};

// The voice library and the engine up for one render, down after it.
struct Stage
{
    // The arena and the voice library come first because the engine is started on top of them; the
    // frame callback is set last, when there is an engine for it to run.
    explicit Stage(bool monoConsole)
    {
        ax::arenaInit(kArenaBytes);
        ax::init(ax::MAX_VOICES, nullptr);
        initializer = std::make_unique<aulo::Initializer>(&allocator, 0.5f, 0.5f);
        aulo::EngineNative::InitStruct init;
        init.m_consoleIsSetAsMono = monoConsole;
        initializer->initAudio(init, 8);
        ax::setFrameCallback(&aulo::AudioCallbackManager::staticAudioCallback);
    }
    // Teardown mirrors the constructor. The callback is detached before the engine goes, so no
    // frame can call into a destroyed engine, and the arena goes last. Closing the output here
    // covers the early returns in render().
    ~Stage()
    {
        ax::closeOutput();
        ax::setCapture(false);
        ax::setFrameCallback(nullptr);
        initializer.reset();
        ax::quit();
        ax::arenaShutdown();
    }
    // Declared before the initializer that is given its address, so it is also destroyed after it.
    ArenaAllocator allocator;
    std::unique_ptr<aulo::Initializer> initializer;
};

void renderApplySettings(aulo::SoundNative& sound, const Options& options)
{
    sound.setDecibelVolume(options.volumeDb);
    if (options.filter != aulo::FilterParams::off)
        sound.setRoutingFilterParams(aulo::FilterParams(options.filter, options.filterHz, 1.0f));
    sound.updateRouting(true);
    sound.internalSetPitch(options.pitch);
    sound.setPan(options.pan);
}
} // namespace

bool render(const Options& options, Result& result, std::string& error)
{
    result = Result();
    std::ifstream in(options.input, std::ios::binary);
    if (!in)
        return error = "cannot read " + options.input, false;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The signed comparison lets -1 through, which means no remote.
    if (options.remote >= s32(ax::REMOTE_COUNT))
        return error = "remotes are 0 to 3", false;

    // Locals are destroyed in reverse order, so the waves and voices declared below are gone
    // before Stage shuts the library down.
    Stage stage(options.monoConsole);
    // The stream gets its own copy because the provider parses the same bytes again for a streamed
    // sound.
    aulocook::MemoryStream stream(bytes);
    aulo::BinWaveData wave(aulo::MemoryBlock::ms_nativeMemoryType);
    aulo::tWAVEFORMATEX format{};
    if (!wave.read(stream) || !wave.getFormat(format) || format.nChannels < 1 || format.nChannels > 2)
        return error = options.input + " is no wave container with a usable \"fmt \"", false;
    // Bit 0 of the container's flags selects the streamed voice.
    result.streamed = wave.getHeader() && (wave.getHeader()->m_binFlags & 1u) != 0;

    ax::setCapture(options.remote >= 0);
    std::string message;
    if (!ax::openOutput({ax::Output_File, options.output, ax::Pacing_Manual}, &message))
        return error = message, false;

    // The remotes' device bits are consecutive, so remote 2 is remote0 shifted left by two. The
    // main speakers stay on in either case.
    const u32 devices =
        aulo::SoundBase::classicSpeakers | (options.remote >= 0 ? (aulo::SoundBase::remote0 << options.remote) : 0u);
    std::unique_ptr<aulo::BufferSoundNative> memory;
    std::unique_ptr<aulo::ADPCMStreamSoundNative> streamed;
    std::unique_ptr<aulocook::AdpcmMemoryProvider> provider;
    aulo::SoundNative* sound = nullptr;
    if (result.streamed)
    {
        provider = std::make_unique<aulocook::AdpcmMemoryProvider>(format.nChannels);
        streamed = std::make_unique<aulo::ADPCMStreamSoundNative>(format.nChannels);
        streamed->setOutDevices(devices);
        // The order matters: the provider needs its source, and the voice its buffers, before
        // prepare() joins the two. The first failure skips the remaining steps.
        if (!provider->add(bytes) || !streamed->allocateBuffers(kStreamBufferBytes) ||
            !streamed->createVoice(wave, aulo::SoundParams(true, false)) || !streamed->prepare(provider.get()))
            return error = options.input + ": the streamed voice cannot play it", false;
        sound = streamed.get();
    }
    else
    {
        memory = std::make_unique<aulo::BufferSoundNative>();
        memory->setOutDevices(devices);
        // The looping option applies only to this branch; the streamed voice is created with
        // looping off.
        if (!memory->createVoice(wave, aulo::SoundParams(false, options.looping)))
            return error = options.input + ": the memory voice cannot play it", false;
        sound = memory.get();
    }
    renderApplySettings(*sound, options);
    sound->start();

    // The conversion drops any fraction and the added 1 makes up for it, so a limit of 0 seconds
    // still renders one frame.
    const u64 maxFrames = u64(options.maxSeconds * f32(ax::SAMPLE_RATE) / f32(ax::FRAME_SAMPLES)) + 1;
    u64 frames = 0;
    for (; frames < maxFrames; ++frames)
    {
        if (streamed)
            streamed->update();
        if (!ax::runFrames(1))
            return error = "the voice library stopped mixing", false;
        if (!sound->isPlaying())
        {
            result.endedByItself = true;
            // The break skips the loop's own increment, so the frame just mixed is counted here. A
            // sound that ends in its first frame gives 1, not 0.
            ++frames;
            break;
        }
    }
    result.sampleFrames = frames * ax::FRAME_SAMPLES;
    sound->stop();
    sound->destroyVoice();
    // One more frame runs after the voice is destroyed; it is not part of the sampleFrames worked
    // out above.
    ax::runFrames(1);
    // Closing explicitly lets a write failure reach the caller, which the close in Stage's
    // destructor cannot do.
    if (!ax::closeOutput(&message))
        return error = message, false;

    if (options.remote >= 0)
    {
        // The capture is fetched here, before Stage's destructor switches capturing off.
        const std::vector<s16> heard = ax::takeRemoteCapture(u32(options.remote));
        ax::WavWriter writer;
        if (!writer.open(options.remoteOutput, ax::REMOTE_RATE, 1))
            return error = writer.error(), false;
        writer.write(heard.data(), u32(heard.size()));
        if (!writer.finish())
            return error = writer.error(), false;
    }
    return true;
}

} // namespace aulorender
