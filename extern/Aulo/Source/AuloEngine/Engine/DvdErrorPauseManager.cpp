/*
 * Tracks voices in a fixed table with state bits that record whether a voice was started, paused
 * by the client or held by a disc error. Client calls go through the table so that a start made
 * during a disc error is deferred and a client pause outlasts the error. Disc pauses nest through
 * a counter: the first one stops the running voices and the last resume restarts those marked as
 * held.
 */
#include "AuloEngine/Engine/DvdErrorPauseManager.h"

#include "AuloEngine/System/AuloMemory.h"

namespace aulo
{

DvdErrorPauseManager* DvdErrorPauseManager::ms_singleton = nullptr;

void DvdErrorPauseManager::createSingleton()
{
    if (!ms_singleton)
        ms_singleton = AuloHelperNew<DvdErrorPauseManager>();
}

void DvdErrorPauseManager::destroySingleton()
{
    AuloHelperDelete(ms_singleton);
    ms_singleton = nullptr;
}

DvdErrorPauseManager::DvdErrorPauseVoice* DvdErrorPauseManager::find(const DvdErrorPausable* sound)
{
    // A null sound marks a free entry, so searching for null would return an unused slot as if it
    // were a voice.
    if (!sound)
        return nullptr;
    for (DvdErrorPauseVoice& entry : m_dvdErrorPauseArray)
        if (entry.m_sound == sound)
            return &entry;
    return nullptr;
}

u32 DvdErrorPauseManager::getState(const DvdErrorPausable* sound) const
{
    for (const DvdErrorPauseVoice& entry : m_dvdErrorPauseArray)
        if (sound && entry.m_sound == sound)
            return entry.m_state;
    return 0;
}

void DvdErrorPauseManager::voiceIsCreated(DvdErrorPausable* sound)
{
    if (!sound)
        return;
    // A sound that is already tracked keeps its entry and has its state reset, so no sound
    // occupies two entries.
    DvdErrorPauseVoice* entry = find(sound);
    if (!entry)
        for (DvdErrorPauseVoice& candidate : m_dvdErrorPauseArray)
            if (!candidate.m_sound)
            {
                entry = &candidate;
                break;
            }
    if (!entry)
        return;
    entry->m_sound = sound;
    entry->m_state = 0;
}

void DvdErrorPauseManager::voiceIsDestroyed(DvdErrorPausable* sound)
{
    if (DvdErrorPauseVoice* entry = find(sound))
    {
        entry->m_sound = nullptr;
        entry->m_state = 0;
    }
}

void DvdErrorPauseManager::startUnlessDiscPaused(DvdErrorPauseVoice* entry, DvdErrorPausable* sound)
{
    // While a disc error holds the sounds, a start waits for the resume.
    if (m_dvdErrorPauseCounter < 1)
        sound->lowLevelStart();
    else
        entry->m_state |= pausedByDvdError;
}

// With no disc error the voice starts and its state becomes 1. During one it becomes 5 (started
// and held), and resumeAllSounds later makes the actual start and brings it back to 1.
void DvdErrorPauseManager::startVoice(DvdErrorPausable* sound)
{
    DvdErrorPauseVoice* entry = find(sound);
    if (!entry)
        return;
    startUnlessDiscPaused(entry, sound);
    entry->m_state |= started;
}

void DvdErrorPauseManager::stopVoice(DvdErrorPausable* sound)
{
    DvdErrorPauseVoice* entry = find(sound);
    if (!entry)
        return;
    if (entry->m_state & started)
        sound->lowLevelStop();
    // Dropping the disc bit as well keeps resumeAllSounds from starting a voice that was stopped
    // during the error.
    entry->m_state &= ~u32(started | pausedByDvdError);
}

void DvdErrorPauseManager::pauseVoice(DvdErrorPausable* sound)
{
    DvdErrorPauseVoice* entry = find(sound);
    if (!entry)
        return;
    if (entry->m_state & started)
        sound->lowLevelStop();
    entry->m_state |= pausedByClient;
    // The client's pause replaces the disc's hold: state 5 becomes 3, so the end of the error
    // leaves the voice paused until resumeVoice.
    entry->m_state &= ~u32(pausedByDvdError);
}

void DvdErrorPauseManager::resumeVoice(DvdErrorPausable* sound)
{
    DvdErrorPauseVoice* entry = find(sound);
    if (!entry)
        return;
    // During a disc error this only marks the voice as held: state 3 becomes 5 once the client bit
    // is cleared, and the restart is left to resumeAllSounds.
    startUnlessDiscPaused(entry, sound);
    entry->m_state &= ~u32(pausedByClient);
}

void DvdErrorPauseManager::audioCallbackUpdate()
{
    for (DvdErrorPauseVoice& entry : m_dvdErrorPauseArray)
        if (entry.m_sound)
            entry.m_sound->setPausedByDvdError((entry.m_state & pausedByDvdError) != 0);
}

void DvdErrorPauseManager::pauseAllSounds()
{
    // Only the outermost pause touches the voices; a nested one just raises the count.
    if (m_dvdErrorPauseCounter == 0)
        for (DvdErrorPauseVoice& entry : m_dvdErrorPauseArray)
        {
            if (!entry.m_sound || !(entry.m_state & started) || (entry.m_state & pausedByClient))
                continue;
            // A started voice that has already played to its end keeps its started bit. Marking it
            // as held would make the resume play it again.
            if (!entry.m_sound->lowLevelIsRunning())
                continue;
            entry.m_sound->lowLevelStop();
            entry.m_state |= pausedByDvdError;
        }
    ++m_dvdErrorPauseCounter;
}

void DvdErrorPauseManager::resumeAllSounds()
{
    // A resume without its pause must not drive the count below zero: the
    // next real pause would then leave every voice playing.
    if (m_dvdErrorPauseCounter == 0)
        return;
    // After two pauses, the first resume lowers the count from 2 to 1 and returns; the second
    // reaches 0 and restarts the voices.
    if (--m_dvdErrorPauseCounter != 0)
        return;
    for (DvdErrorPauseVoice& entry : m_dvdErrorPauseArray)
    {
        if (!entry.m_sound || !(entry.m_state & pausedByDvdError))
            continue;
        entry.m_sound->lowLevelStart();
        // The voice plays again: it no longer counts as held by the disc, so a
        // later resume does not restart it once it has ended.
        entry.m_state &= ~u32(pausedByDvdError);
    }
}

} // namespace aulo
