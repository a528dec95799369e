#pragma once

// Stops every voice while the disc reports an error and restarts them after
// it, so streamed sounds do not play garbage while the drive recovers. Runs
// only inside the audio callback, so it takes no lock.

#include "core/Types.h"

namespace aulo
{

// What the pause needs of a sound's hardware voice (the native sound
// implements it).
class DvdErrorPausable
{
public:
    virtual ~DvdErrorPausable() = default;
    virtual void lowLevelStart() = 0;
    virtual void lowLevelStop() = 0;
    virtual bool lowLevelIsRunning() const = 0;
    // Told every callback: while paused by a disc error the voice counts as
    // playing although its hardware voice is stopped.
    virtual void setPausedByDvdError(bool paused) = 0;
};

class DvdErrorPauseManager
{
public:
    static constexpr u32 MAX_VOICES = 96;
    enum StateBits : u32
    {
        started = 1,
        pausedByClient = 2,
        pausedByDvdError = 4,
    };
    struct DvdErrorPauseVoice
    {
        DvdErrorPausable* m_sound = nullptr;
        u32 m_state = 0;
    };

    static void createSingleton();
    static void destroySingleton();
    static DvdErrorPauseManager* singleton() { return ms_singleton; }

    DvdErrorPauseManager() = default;
    virtual ~DvdErrorPauseManager() = default;

    // With all entries in use the sound is not tracked (its calls then do
    // nothing here).
    void voiceIsCreated(DvdErrorPausable* sound);
    void voiceIsDestroyed(DvdErrorPausable* sound);
    void startVoice(DvdErrorPausable* sound);
    void stopVoice(DvdErrorPausable* sound);
    void pauseVoice(DvdErrorPausable* sound);
    void resumeVoice(DvdErrorPausable* sound);

    void audioCallbackUpdate();
    void pauseAllSounds();
    void resumeAllSounds();

    int getPauseCounter() const { return m_dvdErrorPauseCounter; }
    // The state bits of a tracked sound; 0 for one without entry.
    u32 getState(const DvdErrorPausable* sound) const;

private:
    DvdErrorPauseVoice* find(const DvdErrorPausable* sound);
    void startUnlessDiscPaused(DvdErrorPauseVoice* entry, DvdErrorPausable* sound);

    static DvdErrorPauseManager* ms_singleton;

    int m_dvdErrorPauseCounter = 0;
    DvdErrorPauseVoice m_dvdErrorPauseArray[MAX_VOICES];
};

} // namespace aulo
