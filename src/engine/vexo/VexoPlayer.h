#pragma once

#include "core/Types.h"
#include "engine/vexo/VexoPlayerParam.h"

namespace QAN
{

class VexoClock;

// The engine's handle on one video clip, driven on a clock the caller owns:
// init -> prepare -> (isReady) -> start -> update every frame (seek, stop,
// start as needed) -> stop -> discard -> update until isDiscarded.
//
// The player does not open clips in the video library yet: it keeps its
// parameters, its clock and the prepared range, moves the clock, and carries
// out each command (prepare, seek, discard) on its next update, which is when
// the library would have answered. Parameters that name neither a file nor
// an address are an error: such a player never becomes ready and its owner
// reads hasError().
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

    // Takes the clock (not owned) and a copy of the parameters; clears an
    // earlier error.
    void init(VexoClock* clock, const VexoPlayerParam& param);
    // Seconds of video time.
    void prepare(f64 clipStart, f64 clipDuration);
    bool isReady() const;
    bool hasError() const { return m_error; }
    void start();
    void stop();
    // Resets the clock to the value and seeks the clip to the clock's time;
    // not ready again until the seek is carried out.
    void seek(f64 value);
    void discard();
    bool isDiscarded() const { return m_state == State_Idle; }
    // Moves the clock to the value and carries out the pending command.
    void update(f64 value);

    State getState() const { return m_state; }
    const VexoPlayerParam& getParam() const { return m_param; }
    VexoClock* getClock() const { return m_clock; }
    f64 getClipStart() const { return m_clipStart; }
    f64 getClipDuration() const { return m_clipDuration; }
    // Video time of the last seek.
    f64 getSeekTime() const { return m_seekTime; }

private:
    VexoPlayerParam m_param;
    VexoClock* m_clock = nullptr;
    State m_state = State_Idle;
    f64 m_clipStart = 0.0;
    f64 m_clipDuration = 0.0;
    f64 m_seekTime = 0.0;
    bool m_seekPending = false;
    bool m_error = false;
};

} // namespace QAN
