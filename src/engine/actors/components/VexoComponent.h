#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "core/file/URL.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/IVexoAdapterComponent.h"
#include "engine/actors/ActorComponent.h"
#include "engine/vexo/VexoPlayer.h"
#include "engine/vexo/VexoPlayerParam.h"

#include <memory>

namespace QAN
{

class VexoClockSystem;

// Actor component that plays one video on a channel, on a clock of its own
// that follows the engine's time. A play request (the template's auto-play,
// or a caller's) is prepared and started by the updates once the loading
// screen is gone; the video's clock and sound hold while the stream starves
// or the game is paused at menu level or above. Whatever shows the channel
// (the video texture components) displays the images. A clip that does not
// loop stops at its end, telling the game once with an EventMovieEnd.
//
// A video named by an address is streamed only from an https address the
// content policy allows; any other address is refused before the player
// sees it, logged, and reported through hasError.
//
// The world updates the component with its actor; the video adapter updates
// it while its actor is inactive, so that a started video keeps going.
class VexoComponent : public ActorComponent, public IVexoAdapterComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(VexoComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    enum State : u32
    {
        Idle = 0,
        Preparing = 1,
        Ready = 2,
        Playing = 3,
        Discarding = 4,
    };
    // Bound on the destruction's wait for the library to let the clip go.
    static constexpr u32 DISCARD_WAIT_MS = 2000;

    VexoComponent();
    ~VexoComponent() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    bool needsAdapterUpdate() const override { return m_state != Idle && GetActor() && !m_actorActive; }
    // Takes the template's play request and joins the video adapter.
    void onFinalizeLoad() override;
    // Leaves the adapter, then stops and discards the video and waits
    // (bounded) until the library has let it go.
    void onStartDestroy() override;
    void onBecomeActive() override { m_actorActive = true; }
    void onBecomeInactive() override { m_actorActive = false; }

    // Only from Idle: fills the parameters, resets the clock, prepares.
    void prepare(f64 clipStart, f64 clipDuration);
    bool isReady() const { return m_player.isReady(); }
    // Only from Ready.
    void start();
    // Playing -> Ready; always drops a pending request.
    void stop();
    // Only from Preparing or Ready: a playing video is stopped first.
    void discard();
    bool isDiscarded() const { return m_state == Idle && m_player.isDiscarded(); }
    virtual bool hasEnded() const { return m_player.hasEnded(); }
    bool isStreamingStarving() const { return m_player.isStreamingStarving(); }
    bool hasError() const { return m_refused || m_player.hasError(); }
    // The address was refused (or the path leaves the data root).
    bool wasRefused() const { return m_refused; }
    // Nothing starts while the loading screen is up.
    bool canPlay() const;

    // Take effect at the next preparation.
    void setVideoPath(const Path& path) { m_video = path; }
    // A streamed video; callers give it the player's HTTP load buffer size
    // as well (getVexoDefaultLoadBufferSizeForHttp).
    void setVideoURL(const URL& url) { m_videoURL = url; }
    void setLoadBufferSize(u32 bytes) { m_param.m_loadBufferSize = bytes; }
    void setPlayRequested(int requested) { m_playRequested = requested; }
    int isPlayRequested() const { return m_playRequested; }
    // The parameters from the instance, else the template; a refused
    // source leaves them without path or address.
    void initVexoPlayerParam();

    const VexoPlayerParam& getParam() const { return m_param; }
    const VexoPlayer& getPlayer() const { return m_player; }
    VexoClockSystem* getClock() const { return m_systemClock.get(); }
    bool isActorActive() const { return m_actorActive; }
    void setActorActive(bool active) { m_actorActive = active; }

    State m_state = Idle;
    // Empty: the template's.
    Path m_video;
    // Not part of the cooked data: set at run time.
    URL m_videoURL;
    String8 m_channelID;

private:
    // Whether the parameters name something the player may open: a path
    // inside the data root, an https address the policy allows.
    bool checkSource();
    struct ClockDeleter
    {
        void operator()(VexoClockSystem* clock) const;
    };
    // The clock and the video's sound hold while the stream starves or the
    // game is paused at menu level or above.
    void updatePause();
    // Broadcasts the movie-end event once the clip has ended or can never
    // play.
    void announceEnd();
    // Fixed-step runs only: the prepared clip's first picture, so that a
    // video starts on the same frame on every run.
    void waitUntilReady();
    void setSoundPaused(bool paused);

    std::unique_ptr<VexoClockSystem, ClockDeleter> m_systemClock;
    int m_playRequested = 0;
    // The root scene the parameters are published under.
    ObjectRef m_sceneUID;
    bool m_actorActive = false;
    bool m_registered = false;
    // The end of the clip (or a clip that can never play) was announced.
    bool m_endAnnounced = false;
    bool m_refused = false;
    VexoPlayer m_player;
    VexoPlayerParam m_param;
};

class VexoComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(VexoComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return VexoComponent::GetClassCRCStatic(); }

    Path m_video;
    String8 m_videoURL;
    int m_autoPlay = 1;
    // The player loads the whole file into memory.
    int m_playFromMemory = 0;
    // Kept with the cooked data; nothing reads it.
    int m_playToTexture = 0;
    // A looping clip's end is not acted upon.
    int m_loop = 0;
    // The video carries an alpha plane.
    int m_alpha = 1;
    int m_sound = 1;
    String8 m_channelID = String8("MainChannel");
};

} // namespace QAN
