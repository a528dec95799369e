#pragma once

// The music instance the sound manager's pool holds: it plays its
// descriptor's parts one after another, each chosen by the descriptor's music
// tree when the one before it ends. A part is read whole into memory the
// first time it plays and played on one voice. Without a voice (no audio
// engine, a part that does not read) the part still takes its length,
// counted with the frame time, so the music keeps its order either way.
//
// Kept simple: no fades, no cross-fading transition child, no subdivision
// timing. A change of node waits for the end of the part (or happens at
// once for a stop-and-play request).

#include "core/container/vector.h"
#include "engine/sound/music/MusicManager.h"

#include <memory>

namespace QAN
{

class MemorySoundPlayer;
class Sound;

class MusicPartInstance final : public MusicInstance
{
public:
    MusicPartInstance();
    ~MusicPartInstance() override;
    MusicPartInstance(const MusicPartInstance&) = delete;
    MusicPartInstance& operator=(const MusicPartInstance&) = delete;

    SoundHandle getHandle() const override { return m_handle; }
    MusicDescriptor* getDescriptor() const override { return m_descriptor; }
    // A new handle for each descriptor it is bound to.
    void setDescriptor(MusicDescriptor* descriptor) override;
    bool isPlaying() const override { return m_playing; }
    bool isInInitialState() const override { return !m_started; }
    bool isStopping() const override { return m_stopOnNext; }
    bool hasTransitionChild() const override { return false; }
    StringID getLastPlayedNode() const override { return m_lastPlayedNode; }
    // Starts the next part when the current one has ended.
    void update(f32 dt) override;
    void setDelay(f32 delay) override { m_delay = delay > 0.0f ? delay : 0.0f; }
    void setOffsetTime(f32) override {}
    // The tree plays `node`; its first part starts after the delay.
    void playNode(StringID node, f32 fadeIn, f32 volume) override;
    // No child is used (it is given back by the manager as it never plays):
    // the node changes at once for stop-and-play, else when the part ends.
    void playTransition(MusicInstance* child, StringID node, f32 fadeIn, f32 fadeOut, f32 volume, bool stopAndPlay,
                        u32 playOnNext) override;
    void stop(f32 fadeOut) override;
    // Stops when the current part ends.
    void stopOnNext(u32 subdivision) override;
    void setDecibelVolume(f32 dB) override;
    bool playSyncWithMetronome(SoundHandle, u32, f32) override { return false; }
    void reset() override;

    // The part playing now (invalid between parts and when stopped).
    StringID getCurrentPart() const { return m_currentPart; }
    // Parts started since the last reset.
    u32 getPartsStarted() const { return m_partsStarted; }
    // Seconds into the current part.
    f32 getPartTime() const { return m_partTime; }
    // True while the current part is heard on a voice.
    bool isOnVoice() const;

private:
    // Asks the tree for the next part and starts it; false when the tree has
    // none (the music ends).
    bool startNextPart(f32 dt);
    // Starts the chosen part once it is loaded; false while it is not.
    bool startPart(StringID part);
    Sound* partSound(StringID name, const class MusicPart& part);
    void stopVoice();

    MusicDescriptor* m_descriptor = nullptr;
    SoundHandle m_handle;
    StringID m_lastPlayedNode;
    StringID m_pendingNode;
    StringID m_currentPart;
    // Chosen by the tree, waiting for its resource to load.
    StringID m_waitingPart;
    f32 m_delay = 0.0f;
    f32 m_partTime = 0.0f;
    f32 m_partDuration = 0.0f;
    f32 m_volumeDB = 0.0f;
    u32 m_partsStarted = 0;
    bool m_playing = false;
    bool m_started = false;
    bool m_stopOnNext = false;
    // The current part was started on a voice.
    bool m_onVoice = false;
    std::unique_ptr<MemorySoundPlayer> m_player;
    // The parts read so far, by name; freed on reset.
    vector<StringID> m_soundNames;
    vector<Sound*> m_sounds;
};

} // namespace QAN
