#pragma once

#include "core/Types.h"
#include "engine/vexo/VexoPlayerParam.h"

#include "vexo/Types.h"

namespace QAN
{

class VexoClock;
class VexoConsumer;

// The engine's handle on one clip of the video library, played on a clock
// the caller owns and shown on the parameters' output channel:
// init -> prepare -> (isReady) -> start -> update every frame (seek, stop,
// start as needed) -> stop -> discard -> update until isDiscarded.
// Library errors are not raised here: the owner polls hasError().
class VexoPlayer
{
public:
    enum State : u32
    {
        State_Idle,
        State_Preparing,
        State_Ready,
        State_Playing,
        State_Stopped,
        State_Discarding,
    };

    VexoPlayer();
    virtual ~VexoPlayer();
    VexoPlayer(const VexoPlayer&) = delete;
    VexoPlayer& operator=(const VexoPlayer&) = delete;

    // Takes the clock (not owned) and a copy of the parameters, the clip's
    // path turned into the platform's own file name. Opens nothing.
    void init(VexoClock* clock, const VexoPlayerParam& param);
    // Adds the clip (seconds of video time), makes its consumer, registers it
    // on the channel, binds it and asks the clip whether it is ready.
    void prepare(f64 clipStart, f64 clipDuration);
    // The library says the clip is ready and the consumer, bound, has seen
    // the answer to the last readiness query.
    bool isReady() const;
    void start();
    void stop();
    // Resets the clock to the value and seeks the clip to the clock's time;
    // not ready again until the library has carried the seek out.
    void seek(f64 value);
    // Removes the clip; the consumer and the clip stay until an update finds
    // the removal done.
    void discard();
    // Gives the clip and its consumer back at once, waiting for the decoder
    // to let go (a player deleted while it still holds a clip); then idle.
    void releaseClip();
    bool isDiscarded() const;
    // Moves the clock, then frees the consumer once the clip is removed and
    // the consumer unbound.
    void update(f64 value);
    bool hasEnded() const;
    bool isStreamingStarving() const;
    // The library's error for the clip; without the library (or its clip) a
    // prepared player can never play and counts as erroneous.
    bool hasError() const;

    State getState() const { return m_state; }
    f64 getClipStart() const { return m_clipStart; }
    f64 getClipDuration() const { return m_clipDuration; }
    // Video time the last seek sent the clip to.
    f64 getSeekTime() const { return m_seekTime; }

    const VexoPlayerParam& getParam() const { return m_param; }
    VexoClock* getClock() const { return m_clock; }
    VexoConsumer* getConsumer() const { return m_videoConsumer; }
    const vexo::VideoClipId& getClipId() const { return m_videoClip; }

    // The name a clip's path is opened under: without an extension, or
    // "webm" not marked as a user's file, the extension becomes
    // "<platform>.webm".
    static Path getPlatformVideoPath(const Path& path);

private:
    bool hasClip() const;
    // The consumer leaves its channel and is freed; the player is idle.
    void freeConsumerAndIdle();

    VexoPlayerParam m_param;
    vexo::VideoClipId m_videoClip;
    VexoConsumer* m_videoConsumer = nullptr;
    VexoClock* m_clock = nullptr;
    State m_state = State_Idle;
    f64 m_clipStart = 0.0;
    f64 m_clipDuration = 0.0;
    f64 m_seekTime = 0.0;
};

} // namespace QAN
