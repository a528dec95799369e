#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"

namespace aulo
{
class Reverb;
class ReverbParams;
}

namespace QAN
{

class QANStreamingThread;
class Sound;

// The bridge between the sound manager and the audio engine: it owns the
// engine's streaming thread and the three aux reverbs. The platform part
// brings the voice library up and down.
class SoundAdapter : public TemplateSingleton<SoundAdapter>
{
public:
    static constexpr u32 REVERB_COUNT = 3;
    // How long init waits for the streaming thread to run, and the
    // destructor for it to end.
    static constexpr u32 THREAD_WAIT_MS = 2000;
    static constexpr u32 THREAD_POLL_MS = 5;

    SoundAdapter() = default;
    // Stops the streaming thread and waits (bounded) for its end; frees the
    // reverbs a destroy did not reach.
    ~SoundAdapter() override;

    // Starts the streaming thread, makes the aux manager and the reverbs.
    // False, with one message, when the thread does not run in time: the
    // sound manager then runs silent.
    virtual bool init(int audioVideoCapture);
    virtual bool isSoundReady() const = 0;
    // The reverbs go.
    virtual void shutdown();
    virtual void update(f32 dt);
    virtual void destroy() = 0;
    // Asks the streaming thread to stop, without waiting.
    virtual void fastDestroy();
    virtual f32 getSoundDuration(const Sound* sound) = 0;
    virtual void setGameOption(int) {}

    // Indices of 3 and more are ignored. Every call is recorded (tests read
    // what reached the reverbs), the last REVERB_LOG_SIZE kept.
    void setReverbOnAux(const aulo::ReverbParams& params, u32 index, f32 fadeTime);
    struct ReverbCall
    {
        u32 aux;
        f32 time;
        f32 axTime; // the console group's decay time, enough to tell parameter sets apart
    };
    static constexpr u32 REVERB_LOG_SIZE = 16;
    const vector<ReverbCall>& getReverbCalls() const { return m_reverbCalls; }

    QANStreamingThread* getStreamingThread() const { return m_streamingThread; }
    aulo::Reverb* getReverb(u32 index) const { return index < REVERB_COUNT ? m_reverbArray[index] : nullptr; }
    u64 getUpdateCount() const { return m_updateCount; }
    // One verbose line of what ran: updates, streaming passes, callbacks.
    void logActivity(const char* when) const;
    // Tests shorten the waits.
    void setThreadWaitMs(u32 milliseconds) { m_threadWaitMs = milliseconds; }

protected:
    aulo::Reverb* m_reverbArray[REVERB_COUNT] = {};
    QANStreamingThread* m_streamingThread = nullptr;

private:
    bool waitForThread(bool running) const;
    void stopAndReleaseThread();

    u64 m_updateCount = 0;
    vector<ReverbCall> m_reverbCalls;
    u32 m_threadWaitMs = THREAD_WAIT_MS;
};

} // namespace QAN
