#include "engine/vexo/VexoPlayer.h"

#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "engine/AdaptersInterfaces/ThreadManager.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/vexo/VexoClock.h"
#include "engine/vexo/VexoConfiguration.h"
#include "engine/vexo/VexoConsumer.h"
#include "engine/vexo/VexoInStream.h"
#include "platform/os/os.h"

#include "vexo/Facade.h"

#include <strings.h>

namespace QAN
{

namespace vexoplayer_detail
{

// The library's view of an engine clock; the library destroys it with the clip.
class VexoClockWrapper : public vexo::Clock
{
public:
    explicit VexoClockWrapper(VexoClock* clock)
        : m_clock(clock)
    {
    }
    void Destroy() override { deleteCategory(this); }
    f64 GetTime() const override { return m_clock ? m_clock->getTime() : 0.0; }
    // A fixed-step run waits for the pictures due, so none is ever late there.
    bool MayDropLatePictures() const override { return os::getClockMode() != os::ClockMode_FixedStep; }

private:
    VexoClock* m_clock;
};

class VexoClockCreator : public vexo::ClockCreator
{
public:
    explicit VexoClockCreator(VexoClock* clock)
        : m_clock(clock)
    {
    }
    vexo::Clock* CreateClock() const override { return new (MemoryId::mId_Vexo) VexoClockWrapper(m_clock); }

private:
    VexoClock* m_clock;
};

vexo::Facade* facade()
{
    VexoAdapter* adapter = VexoAdapter::getptr();
    return adapter ? adapter->getVexo() : nullptr;
}

} // namespace vexoplayer_detail

VexoPlayer::VexoPlayer() = default;

VexoPlayer::~VexoPlayer()
{
    releaseClip();
}

Path VexoPlayer::getPlatformVideoPath(const Path& path)
{
    const String8 ext = path.getExtension();
    const bool userFile = (path.getFlags() & Path::FLAG_NO_DATA_ROOT) != 0;
    const bool isWebm = strcasecmp(ext.cStr(), "webm") == 0;
    if (!ext.isEmpty() && (!isWebm || userFile))
        return path;
    String8 platformExt = Platform::current().getString();
    platformExt += ".webm";
    return path.copyAndChangeExtension(platformExt);
}

void VexoPlayer::init(VexoClock* clock, const VexoPlayerParam& param)
{
    m_clock = clock;
    m_param = param;
    m_param.m_videoPath = getPlatformVideoPath(param.m_videoPath);
}

void VexoPlayer::prepare(f64 clipStart, f64 clipDuration)
{
    m_clipStart = clipStart;
    m_clipDuration = clipDuration;
    m_seekTime = 0.0;
    m_state = State_Preparing;
    vexo::Facade* facade = vexoplayer_detail::facade();
    VexoAdapter* adapter = VexoAdapter::getptr();
    if (!facade || !adapter)
        return;

    VexoInStreamCreator streams(m_param.m_videoPath, URL(m_param.m_videoURL), m_param.m_inMemory);
    vexoplayer_detail::VexoClockCreator clocks(m_clock);
    vexo::ClipOptions clip;
    clip.m_clipStart = clipStart;
    clip.m_clipDuration = clipDuration;
    clip.m_userData = nullptr;
    clip.m_flags = 0;
    clip.m_videoFormat = static_cast<vexo::VideoFormat>(0);
    const vexo::VideoClipOptions options(clip, vexo::FactoryOptions(streams, clocks));

    vexo::CodecConfig codecConfig;
    getVexoCodecConfiguration(codecConfig);
    codecConfig.m_loadBuffering.m_bufferSize = m_param.m_loadBufferSize;
    m_videoClip = facade->AddVideoClip(options, &codecConfig);

    VexoConsumerConfig config;
    config.m_alpha = m_param.m_alpha;
    config.m_channelID = m_param.m_channelID;
    config.m_sound = m_param.m_sound;
    m_videoConsumer = VexoConsumerFactory::createConsumer(config);
    if (!m_videoConsumer)
        return;
    adapter->registerConsumer(StringID(m_param.m_channelID), m_videoConsumer);
    facade->BindConsumer(m_videoClip, m_videoConsumer);
    facade->Query(m_videoClip, vexo::QueryReady, 0);
}

bool VexoPlayer::isReady() const
{
    vexo::Facade* facade = vexoplayer_detail::facade();
    return facade && m_videoConsumer && facade->IsVideoClipReady(m_videoClip) && m_videoConsumer->IsBound() &&
           m_videoConsumer->isReady();
}

void VexoPlayer::start()
{
    if (m_state != State_Idle && m_state != State_Discarding)
        m_state = State_Playing;
    if (m_clock)
        m_clock->start();
    if (!m_videoConsumer)
        return;
    m_videoConsumer->startAudio();
    if (VexoAdapter* adapter = VexoAdapter::getptr())
        adapter->activateConsumer(StringID(m_param.m_channelID), m_videoConsumer);
    if (vexo::Facade* facade = vexoplayer_detail::facade())
        facade->Query(m_videoClip, vexo::QueryTitle, 0);
}

void VexoPlayer::stop()
{
    if (m_state == State_Playing)
        m_state = State_Stopped;
    if (m_videoConsumer)
        m_videoConsumer->stopAudio();
    if (m_clock)
        m_clock->stop();
    if (m_videoConsumer)
        if (VexoAdapter* adapter = VexoAdapter::getptr())
            adapter->deactivateConsumer(StringID(m_param.m_channelID), m_videoConsumer);
}

void VexoPlayer::seek(f64 value)
{
    f64 time = 0.0;
    if (m_clock)
    {
        m_clock->reset(static_cast<f32>(value));
        time = m_clock->getTime();
    }
    m_seekTime = time;
    if (m_state == State_Ready)
        m_state = State_Preparing;
    vexo::Facade* facade = vexoplayer_detail::facade();
    if (!facade || !m_videoConsumer)
        return;
    facade->SeekVideoClip(m_videoClip, time);
    m_videoConsumer->setReady(false);
    facade->Query(m_videoClip, vexo::QueryReady, 0);
}

namespace vexoplayer_detail
{
// A decoder thread held at its start would never carry out a removal.
void resumeDecoderThreads()
{
    if (ThreadManager* threads = ThreadManager::getptr())
    {
        const vector<Thread*> list = threads->getThreads();
        for (Thread* thread : list)
            if (thread && thread->m_Active.load() && thread->m_settings && thread->m_settings->m_name &&
                strcasecmp(thread->m_settings->m_name, "VPDecoderThread") == 0)
                thread->resume();
    }
}
} // namespace vexoplayer_detail

void VexoPlayer::releaseClip()
{
    vexo::Facade* facade = vexoplayer_detail::facade();
    if (facade && hasClip())
    {
        vexoplayer_detail::resumeDecoderThreads();
        // A discard under way has asked for the removal already.
        if (m_state != State_Discarding)
        {
            facade->UnbindConsumer(m_videoClip);
            facade->RemoveVideoClip(m_videoClip);
        }
        facade->Update();
        // Once the decoder's queue is done nothing of the library holds the
        // clip, its clock or the consumer.
        facade->Flush();
    }
    // Carries out the unbinding the decoder queued (its images go back).
    if (m_videoConsumer)
        m_videoConsumer->update();
    freeConsumerAndIdle();
}

void VexoPlayer::freeConsumerAndIdle()
{
    if (m_videoConsumer)
    {
        if (VexoAdapter* adapter = VexoAdapter::getptr())
            adapter->unregisterConsumer(StringID(m_param.m_channelID), m_videoConsumer);
        VexoConsumerFactory::destroyConsumer(m_videoConsumer);
        m_videoConsumer = nullptr;
    }
    m_videoClip = vexo::VideoClipId();
    m_state = State_Idle;
}

void VexoPlayer::discard()
{
    if (m_state != State_Idle)
        m_state = State_Discarding;
    vexo::Facade* facade = vexoplayer_detail::facade();
    if (!facade || !hasClip())
        return;
    vexoplayer_detail::resumeDecoderThreads();
    facade->UnbindConsumer(m_videoClip);
    facade->RemoveVideoClip(m_videoClip);
    facade->Update();
    // On the fixed-step clock the frame that ends the discard must not hang
    // on when the decoder thread gets round to leaving: wait for it here, so
    // the same run lets go of its clip on the same frame every time. The
    // decoder has then also queued the consumer's unbinding for this frame's
    // channel update.
    if (os::getClockMode() == os::ClockMode_FixedStep)
        facade->Flush();
}

bool VexoPlayer::hasClip() const { return m_videoClip.m_reserved != 0 || m_videoClip.m_seed != 0; }

// The id is cleared only by the update that frees the consumer, which also
// ends the discarding state.
bool VexoPlayer::isDiscarded() const { return !hasClip() && m_state == State_Idle; }

void VexoPlayer::update(f64 value)
{
    if (m_clock)
        m_clock->update(static_cast<f32>(value));
    vexo::Facade* facade = vexoplayer_detail::facade();
    if (m_state == State_Preparing && isReady())
        m_state = State_Ready;
    if (m_state != State_Discarding)
        return;
    // A clip the library never added has nothing to wait for.
    const bool removed = !facade || !hasClip() || facade->IsVideoClipRemoved(m_videoClip);
    if (!removed || (m_videoConsumer && m_videoConsumer->IsBound()))
        return;
    freeConsumerAndIdle();
}

bool VexoPlayer::hasEnded() const { return m_videoConsumer && m_videoConsumer->hasEnded(); }

bool VexoPlayer::isStreamingStarving() const
{
    vexo::Facade* facade = vexoplayer_detail::facade();
    return facade && facade->IsVideoClipStreamingStarving(m_videoClip);
}

bool VexoPlayer::hasError() const
{
    if (m_state == State_Idle)
        return false;
    vexo::Facade* facade = vexoplayer_detail::facade();
    if (!facade || !m_videoConsumer)
        return true;
    return facade->GetVideoClipError(m_videoClip) != vexo::VideoClipError_None;
}

} // namespace QAN
