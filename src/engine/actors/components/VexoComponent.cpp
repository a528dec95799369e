#include "engine/actors/components/VexoComponent.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/singleton/Singletons.h"
#include "engine/vexo/VexoClockSystem.h"
#include "engine/vexo/VexoConsumer.h"
#include "gameplay/Managers/GameManager.h"
#include "platform/os/os.h"

#include <cstring>

namespace QAN
{

QAN_IMPLEMENT_CREATION(VexoComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(VexoComponent)

VexoComponent::VexoComponent() = default;

VexoComponent::~VexoComponent()
{
    // The adapter keeps a plain pointer: a component destroyed without its
    // destruction hook must not stay listed.
    if (m_registered)
        if (VexoAdapter* adapter = VexoAdapter::getptr())
            adapter->unregisterComponent(this);
}

void VexoComponent::ClockDeleter::operator()(VexoClockSystem* clock) const { deleteCategory(clock); }

void VexoComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_MEMBER(m_video);
    QAN_SERIALIZE_MEMBER(m_channelID);
}

void VexoComponent::initVexoPlayerParam()
{
    const auto* tpl = static_cast<const VexoComponent_Template*>(m_template);
    const VexoComponent_Template defaults;
    if (!tpl)
        tpl = &defaults;
    m_param.m_alpha = tpl->m_alpha;
    m_param.m_channelID = m_channelID.isEmpty() ? tpl->m_channelID : m_channelID;
    m_param.m_inMemory = tpl->m_playFromMemory;
    m_param.m_videoPath = m_video.isEmpty() ? tpl->m_video : m_video;
    m_param.m_sound = tpl->m_sound;
    m_param.m_videoURL = !m_videoURL.isEmpty() ? m_videoURL.getText() : tpl->m_videoURL;
    // The conductor's video brick plays these parameters too: a refused
    // source is taken out of them, not only out of this component's player.
    m_refused = !checkSource();
    if (m_refused)
    {
        m_param.m_videoURL = String8();
        m_param.m_videoPath = Path();
    }
}

bool VexoComponent::checkSource()
{
    const String8& url = m_param.m_videoURL;
    if (!url.isEmpty())
    {
        // Only a verified connection to a known host: the bytes go straight
        // to the clip parsers.
        const bool secure = url.getLen() > 8 && std::strncmp(url.cStr(), "https://", 8) == 0;
        if (secure && ContentAccessPolicy::isUrlAllowed(url.cStr()))
            return true;
        QAN_LOG_ERROR("VexoComponent: video address '%s' refused (%s)", url.cStr(),
                      secure ? "host not allowed" : "only https addresses are streamed");
        return false;
    }
    const Path& path = m_param.m_videoPath;
    if (path.isEmpty() || ContentAccessPolicy::isLocalPathAllowed(path))
        return true;
    QAN_LOG_ERROR("VexoComponent: video path '%s' leaves the data root; refused", path.toString8().cStr());
    return false;
}

bool VexoComponent::canPlay() const
{
    const GameManager* game = GameManager::s_instance;
    return !game || !game->isLoadingVisible();
}

void VexoComponent::prepare(f64 clipStart, f64 clipDuration)
{
    if (m_state != Idle)
        return;
    m_endAnnounced = false;
    if (!m_systemClock)
        m_systemClock.reset(new (MemoryId::mId_Vexo) VexoClockSystem());
    initVexoPlayerParam();
    if (m_refused)
    {
        // Nothing is opened; the request is dropped so the refusal is
        // reported once, and a caller may name another video.
        m_playRequested = 0;
        return;
    }
    m_systemClock->reset(0.0f);
    m_player.init(m_systemClock.get(), m_param);
    m_player.prepare(clipStart, clipDuration);
    m_state = Preparing;
}

void VexoComponent::start()
{
    if (m_state != Ready)
        return;
    m_player.start();
    m_state = Playing;
    // A clip started again ends again.
    m_endAnnounced = false;
}

void VexoComponent::stop()
{
    if (m_state == Playing)
    {
        m_player.stop();
        m_state = Ready;
    }
    m_playRequested = 0;
}

void VexoComponent::discard()
{
    if (m_state != Preparing && m_state != Ready)
        return;
    m_player.discard();
    m_state = Discarding;
}

void VexoComponent::setSoundPaused(bool paused)
{
    // Only this player's own sound is held: the "video" source may be
    // carrying another player's clip (the conductor's) while this one is
    // silent or has no consumer yet.
    VexoConsumer* consumer = m_player.getConsumer();
    if (!consumer)
        return;
    if (paused)
        consumer->pauseAudio();
    else
        consumer->resumeAudio();
}

void VexoComponent::updatePause()
{
    VexoClockSystem* clock = m_systemClock.get();
    if (!clock)
        return;
    const GameManager* game = GameManager::s_instance;
    const bool paused = game && game->getCurrentPauseLevel() >= GamePauseLevel_MENU;
    const bool hold = paused || m_player.isStreamingStarving();
    if (hold && !clock->isPaused())
    {
        clock->pause();
        setSoundPaused(true);
    }
    else if (!hold && clock->isPaused())
    {
        clock->resume();
        setSoundPaused(false);
    }
}

void VexoComponent::Update(f32 /*dt*/)
{
    if (canPlay() && m_playRequested)
    {
        if (m_state == Idle)
            prepare(0.0, 0.0);
        if (m_state == Preparing && os::getClockMode() == os::ClockMode_FixedStep)
            waitUntilReady();
        if (isReady() && m_state != Discarding)
        {
            m_state = Ready;
            start();
            m_playRequested = 0;
        }
    }
    if (m_state == Idle)
        return;
    updatePause();
    const auto* tpl = static_cast<const VexoComponent_Template*>(m_template);
    if (m_state == Playing && !(tpl && tpl->m_loop) && hasEnded())
    {
        announceEnd();
        stop();
    }
    m_player.update(0.0);
    if (m_player.isDiscarded())
        m_state = Idle;
    announceEnd();
}

void VexoComponent::announceEnd()
{
    // A clip that errs never ends by itself: it is announced as ended, so
    // whoever waits for it (a logo played to its end) is not held for good.
    // A looping clip never ends.
    const auto* tpl = static_cast<const VexoComponent_Template*>(m_template);
    const bool ended = (m_state == Playing && !(tpl && tpl->m_loop) && hasEnded()) ||
                       ((m_state == Preparing || m_state == Playing) && hasError());
    if (!ended || m_endAnnounced)
        return;
    m_endAnnounced = true;
    if (EventManager* events = Singletons::get() ? Singletons::get()->m_EventManager : nullptr)
    {
        EventMovieEnd end;
        events->broadcastEvent(&end);
    }
}

void VexoComponent::waitUntilReady()
{
    // On the fixed-step clock the frame a video starts on must not depend on
    // when the decoder thread delivers its first picture, or two runs of the
    // same data would show other frames. The wait is bounded like the
    // destruction's: a clip that never gets ready starts later, as it would
    // on the console.
    VexoAdapter* adapter = VexoAdapter::getptr();
    for (u32 waited = 0; waited < DISCARD_WAIT_MS && !isReady() && !hasError(); ++waited)
    {
        if (adapter)
            adapter->update(0.0f);
        if (isReady())
            break;
        os::sleepMilliseconds(1);
    }
}

void VexoComponent::onFinalizeLoad()
{
    const World* world = getWorld();
    const Scene* root = world ? world->getRootScene() : nullptr;
    const ObjectRef scene = root ? root->getUID() : ObjectRef();
    if (const auto* tpl = static_cast<const VexoComponent_Template*>(m_template))
        m_playRequested = tpl->m_autoPlay;
    if (!m_systemClock)
        m_systemClock.reset(new (MemoryId::mId_Vexo) VexoClockSystem());
    initVexoPlayerParam();
    // The conductor's video brick plays the scene's video with these
    // parameters on the song's clock; the first component of a scene wins.
    if (Conductor* conductor = Conductor::getptr(); conductor && scene.isValid())
        conductor->registerSceneData<VexoPlayerParam>(scene, &m_param);
    m_sceneUID = scene;
    if (VexoAdapter* adapter = VexoAdapter::getptr(); adapter && !m_registered)
    {
        adapter->registerComponent(this);
        m_registered = true;
    }
}

void VexoComponent::onStartDestroy()
{
    VexoAdapter* adapter = VexoAdapter::getptr();
    if (adapter && m_registered)
        adapter->unregisterComponent(this);
    m_registered = false;
    // Only this component's own entry: a second video component of the
    // scene never registered, and must not take the first one's away.
    Conductor* conductor = Conductor::getptr();
    if (conductor && m_sceneUID.isValid() && conductor->getSceneData<VexoPlayerParam>(m_sceneUID) == &m_param)
        conductor->unregisterSceneData<VexoPlayerParam>(m_sceneUID);
    m_sceneUID = ObjectRef();
    stop();
    discard();
    // The clip's decoder must be gone before the clock it reads is freed. A
    // library that never lets go is logged rather than waited on forever,
    // and the clock is then left to it: a leak, never a freed clock read.
    u32 waited = 0;
    while (!isDiscarded() && waited < DISCARD_WAIT_MS)
    {
        Update(0.0f);
        if (adapter)
            adapter->update(0.0f);
        if (isDiscarded())
            break;
        os::sleepMilliseconds(1);
        ++waited;
    }
    if (isDiscarded())
    {
        m_systemClock.reset();
        return;
    }
    QAN_LOG_ERROR("VexoComponent: clip not released after %u ms; its clock is left to it", DISCARD_WAIT_MS);
    (void)m_systemClock.release();
}

QAN_IMPLEMENT_SERIALIZE(VexoComponent_Template)
QAN_IMPLEMENT_CREATION(VexoComponent_Template, mId_Serialization)

void VexoComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_video);
    QAN_SERIALIZE_MEMBER(m_videoURL);
    QAN_SERIALIZE_MEMBER(m_autoPlay);
    QAN_SERIALIZE_MEMBER(m_playFromMemory);
    QAN_SERIALIZE_MEMBER(m_playToTexture);
    // Cooked with the loop flag ahead of the alpha flag.
    QAN_SERIALIZE_MEMBER(m_loop);
    QAN_SERIALIZE_MEMBER(m_alpha);
    QAN_SERIALIZE_MEMBER(m_sound);
    QAN_SERIALIZE_MEMBER(m_channelID);
}

ActorComponent* VexoComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) VexoComponent();
}

} // namespace QAN
