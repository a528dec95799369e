/*
 * Starts voices from the audio callback once the stream reaches the sample they wait for.
 * Registering claims a place in m_reserved, marks the voice and queues it; update() then moves
 * queued voices into the play array, applies the removals and starts the voices that are due. A
 * place stays claimed until its voice starts, is dropped or is removed, so the count shared by
 * both threads covers the ring and the array together.
 */
#include "engine/sound/musictrack/MusicTrackSyncPlayer.h"

#include "AuloEngine/Sounds/SoundBase.h"

namespace QAN
{

MusicTrackSyncPlayer::MusicTrackSyncPlayer() : m_voicesToAdd(COMMAND_COUNT), m_voicesToRemove(COMMAND_COUNT) {}

bool MusicTrackSyncPlayer::reserve()
{
    // The callback may lower the count between the read and the swap; the swap then fails and the
    // limit is tested again on a fresh value. With 14 waiting the claim makes 15, and the next one
    // is refused.
    for (;;)
    {
        const int waiting = m_reserved.get();
        if (waiting >= static_cast<int>(MAX_VOICES))
            return false;
        if (m_reserved.compareAndSet(waiting, waiting + 1))
            return true;
    }
}

void MusicTrackSyncPlayer::unreserve()
{
    for (;;)
    {
        const int waiting = m_reserved.get();
        // Stopping at zero keeps getWaitingCount() from turning a negative count into a huge
        // unsigned one.
        if (waiting <= 0 || m_reserved.compareAndSet(waiting, waiting - 1))
            return;
    }
}

bool MusicTrackSyncPlayer::registerForPlay(aulo::SoundBase* voice, u32 samplePosition48kHz, MusicTrackSyncStartClient* client)
{
    if (!voice || !reserve())
        return false;
    // The mark must be set before the entry is queued: update() may pick it up at once, and it
    // drops an unmarked voice without starting it.
    voice->setPendingSyncStart(client);
    if (!m_voicesToAdd.addElement(VoiceInfo{voice, samplePosition48kHz}))
    {
        voice->resetPendingSyncStart();
        unreserve();
        return false;
    }
    return true;
}

void MusicTrackSyncPlayer::unregisterForPlay(aulo::SoundBase* voice)
{
    if (voice)
        m_voicesToRemove.addElement(VoiceInfo{voice, 0});
}

void MusicTrackSyncPlayer::update(u64 samplePosition48kHz)
{
    // Additions first: a removal is always queued after its addition.
    while (const VoiceInfo* added = m_voicesToAdd.getElementIfAvailable())
    {
        if (m_nbElementsToPlay < MAX_VOICES)
        {
            m_voiceToPlayArray[m_nbElementsToPlay++] = *added;
            continue;
        }
        // Reservations keep this from happening; never leave a voice marked.
        added->m_voiceBase->resetPendingSyncStart();
        unreserve();
    }
    while (const VoiceInfo* removed = m_voicesToRemove.getElementIfAvailable())
    {
        for (u32 i = 0; i < m_nbElementsToPlay; ++i)
        {
            if (m_voiceToPlayArray[i].m_voiceBase != removed->m_voiceBase)
                continue;
            m_voiceToPlayArray[i] = m_voiceToPlayArray[--m_nbElementsToPlay];
            unreserve();
            break;
        }
    }
    // kept never passes i, so this compaction overwrites only entries already read.
    u32 kept = 0;
    for (u32 i = 0; i < m_nbElementsToPlay; ++i)
    {
        const VoiceInfo entry = m_voiceToPlayArray[i];
        if (samplePosition48kHz < entry.m_samplePosition48kHz)
        {
            m_voiceToPlayArray[kept++] = entry;
            continue;
        }
        aulo::SoundBase* voice = entry.m_voiceBase;
        // A start its owner cancelled (the sound was stopped, its voice may
        // already play something else) is dropped.
        if (voice->getIsPendingSyncStart())
        {
            if (auto* client = static_cast<MusicTrackSyncStartClient*>(voice->getPendingSyncStartClientData()))
                client->syncStartFromCallback();
            voice->startFromAudioCallback();
            voice->resetPendingSyncStart();
        }
        unreserve();
    }
    m_nbElementsToPlay = kept;
}

} // namespace QAN
