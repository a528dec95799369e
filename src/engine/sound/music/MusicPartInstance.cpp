/*
 * Plays music as a chain of parts: the descriptor's tree names a part, the part resource gives its
 * length, and a Sound made from the same file is played on the instance's single player. update
 * drives the chain through the start delay, the wait for a part still loading and the end of the
 * running part. Whatever cannot continue ends in stop, after which isPlaying is expected to be
 * false and the manager collects the instance. A descriptor with a tree must be bound before
 * playNode has any effect.
 */
#include "engine/sound/music/MusicPartInstance.h"

#include "AuloEngine/Sounds/SoundBase.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/blendTree/MusicTree/MusicTree.h"
#include "engine/sound/Sound.h"
#include "engine/sound/music/MusicDescriptor.h"
#include "engine/sound/music/MusicPart.h"

namespace QAN
{

MusicPartInstance::MusicPartInstance() : m_player(std::make_unique<MemorySoundPlayer>()) {}

MusicPartInstance::~MusicPartInstance() { reset(); }

// Each binding takes a new handle, so a handle from an earlier use of this instance does not stand
// for the new music.
void MusicPartInstance::setDescriptor(MusicDescriptor* descriptor)
{
    m_descriptor = descriptor;
    if (descriptor)
        m_handle = SoundHandle::getNextAvailableHandle();
    else
        m_handle.invalidate();
}

bool MusicPartInstance::isOnVoice() const { return m_player->isPlaying(); }

// Drops the running part at once and restarts from the given node; the fade-in time is not used.
// Without a tree nothing changes.
void MusicPartInstance::playNode(StringID node, f32, f32 volume)
{
    MusicTree* tree = m_descriptor ? m_descriptor->getMusicTree() : nullptr;
    if (!tree)
        return;
    stopVoice();
    tree->playNode(node);
    m_lastPlayedNode = node;
    m_pendingNode = StringID::Invalid;
    m_currentPart = StringID::Invalid;
    m_waitingPart = StringID::Invalid;
    m_stopOnNext = false;
    m_started = true;
    // Set before startNextPart, which may call stop and clear it again; setting it afterwards
    // would mark ended music as playing.
    m_playing = true;
    setDecibelVolume(volume);
    if (m_delay <= 0.0f)
        startNextPart(0.0f);
}

// Uses no second instance and no fades. The running part plays to its end and the new node is
// taken up then, unless stopAndPlay asks for it now.
void MusicPartInstance::playTransition(MusicInstance*, StringID node, f32 fadeIn, f32, f32 volume, bool stopAndPlay,
                                       u32)
{
    if (stopAndPlay || !m_playing)
    {
        playNode(node, fadeIn, volume);
        return;
    }
    m_pendingNode = node;
    // Recorded already, so MusicManager::play ignores a repeat of the request while the switch is
    // still pending.
    m_lastPlayedNode = node;
    setDecibelVolume(volume);
}

void MusicPartInstance::update(f32 dt)
{
    if (!m_playing)
        return;
    if (m_delay > 0.0f)
    {
        // With a delay of 0.5 and steps of 0.2 the first part starts at the third update. The time
        // left over from that step is not passed on to the part.
        m_delay -= dt;
        if (m_delay > 0.0f)
            return;
        m_delay = 0.0f;
        startNextPart(0.0f);
        return;
    }
    if (m_waitingPart.isValid())
    {
        // The part is asked for again by name. The tree is not updated, as that could move it past
        // a part that has not been heard.
        startPart(m_waitingPart);
        return;
    }
    // For a part of 10 seconds, a voice that is no longer playing ends it from 5 seconds on;
    // without a voice it ends at 10.
    m_partTime += dt;
    // A part on a voice ends with the voice (a voice just started may not
    // report playing before the mixer has run, hence the half-length guard);
    // one without a voice when its length has passed.
    const bool ended = m_onVoice ? !m_player->isPlaying() && m_partTime * 2.0f >= m_partDuration
                                 : m_partTime >= m_partDuration;
    if (!ended)
        return;
    m_currentPart = StringID::Invalid;
    // A requested stop is looked at before a pending node, and stop discards that node.
    if (m_stopOnNext)
    {
        stop(0.0f);
        return;
    }
    // The node is handed to the tree before the next part is requested, so that part already comes
    // from the new node.
    if (m_pendingNode.isValid())
    {
        const StringID node = m_pendingNode;
        m_pendingNode = StringID::Invalid;
        if (MusicTree* tree = m_descriptor ? m_descriptor->getMusicTree() : nullptr)
            tree->playNode(node);
    }
    startNextPart(dt);
}

bool MusicPartInstance::startNextPart(f32 dt)
{
    const StringID part = m_descriptor ? m_descriptor->updateMusicTree(dt) : StringID::Invalid;
    if (!part.isValid())
    {
        QAN_LOG_INFO("music: metronome %u has no part to play; it ends",
                     m_descriptor ? m_descriptor->getMetronomeType() : MusicDescriptor::NO_METRONOME);
        stop(0.0f);
        return false;
    }
    startPart(part);
    return true;
}

// False means either that the music stopped or that the part is still loading; only in the second
// case does m_waitingPart stay set.
bool MusicPartInstance::startPart(StringID name)
{
    m_waitingPart = name;
    MusicPart* part = m_descriptor ? m_descriptor->getMusicPart(name) : nullptr;
    if (!part)
    {
        // A tree naming a part its set lacks would hand out nothing forever.
        QAN_LOG_ERROR("music: the tree of metronome %u names a part 0x%08X the music has not; it stops",
                      m_descriptor ? m_descriptor->getMetronomeType() : MusicDescriptor::NO_METRONOME, name.getId());
        stop(0.0f);
        return false;
    }
    // The error test keeps a part that failed to load from being waited for endlessly.
    if (!part->hasError() && !m_descriptor->isMusicPartLoaded(*part))
        return false; // still loading: asked again next update
    // A part that did not load, or has no length, would be handed out again
    // at every update.
    if (part->hasError() || part->getDuration() <= 0.0f)
    {
        QAN_LOG_ERROR("music: part '%s' of metronome %u cannot play; the music stops",
                      part->m_template.m_path.toString8().cStr(), m_descriptor->getMetronomeType());
        stop(0.0f);
        return false;
    }
    m_waitingPart = StringID::Invalid;
    m_currentPart = name;
    m_partTime = 0.0f;
    m_partDuration = part->getDuration();
    ++m_partsStarted;
    Sound* sound = partSound(name, *part);
    // Without a voice the part still runs silently for its duration, so the music keeps its
    // timing.
    m_onVoice = sound && m_player->play(*sound, false, aulo::SoundBase::ms_allOutDevices);
    QAN_LOG_INFO("music: metronome %u plays part %u '%s' (%.3f s%s)", m_descriptor->getMetronomeType(), m_partsStarted,
                 part->m_template.m_path.toString8().cStr(), m_partDuration, m_onVoice ? "" : ", silent");
    return true;
}

// Makes one Sound per part name and reuses it until reset. m_soundNames and m_sounds are matched
// by index, so they must grow and be cleared together.
Sound* MusicPartInstance::partSound(StringID name, const MusicPart& part)
{
    for (u32 i = 0; i < m_soundNames.size(); ++i)
        if (m_soundNames[i] == name)
            return m_sounds[i];
    // Kept even when it does not read (it stays empty), so a bad part file is
    // read and reported once.
    Sound* sound = new (MemoryId::mId_AudioEngine) Sound(part.getCookedPath());
    if (sound)
        sound->loadFile(part.getCookedPath());
    m_soundNames.push_back(name);
    m_sounds.push_back(sound);
    return sound && sound->isLoaded() ? sound : nullptr;
}

void MusicPartInstance::stopVoice()
{
    if (m_player->isPlaying())
        m_player->stop();
}

// Stops at once, without a fade. The sounds, the last node and the part count stay until reset.
void MusicPartInstance::stop(f32)
{
    stopVoice();
    m_onVoice = false;
    m_playing = false;
    m_stopOnNext = false;
    m_currentPart = StringID::Invalid;
    m_waitingPart = StringID::Invalid;
    m_pendingNode = StringID::Invalid;
}

// Only sets a mark that update reads when the running part ends; the subdivision is not used.
void MusicPartInstance::stopOnNext(u32)
{
    if (m_playing)
        m_stopOnNext = true;
}

void MusicPartInstance::setDecibelVolume(f32 dB)
{
    m_volumeDB = dB;
    m_player->setDecibelVolume(dB);
}

void MusicPartInstance::reset()
{
    stop(0.0f);
    // Called without asking isPlaying, since a voice just started may not report itself yet. The
    // player must let go of the sounds before they are deleted below.
    m_player->stop();
    for (Sound* sound : m_sounds)
        deleteCategory(sound);
    m_sounds.clear();
    m_soundNames.clear();
    m_lastPlayedNode = StringID::Invalid;
    m_started = false;
    m_delay = 0.0f;
    m_partTime = 0.0f;
    m_partDuration = 0.0f;
    m_partsStarted = 0;
    m_onVoice = false;
}

} // namespace QAN
