#pragma once

// Where a streamed voice pulls its data from, and the rule that queues the
// next source early enough for one piece of music to follow another without
// a gap.

#include "core/Types.h"

namespace aulo
{

class SoundStreamDataProvider
{
public:
    enum State : u32
    {
        passedBeginning = 1,
        passedPrefetchRequest = 2,
        passedSetNextRequest = 3,
    };
    // Samples before the end at which the next source is asked for, and at
    // which it replaces the current one.
    static constexpr u64 ms_prefetchMargin = 32000;
    static constexpr u64 ms_switchMargin = 8000;

    explicit SoundStreamDataProvider(u32 nbChannels) : m_nbChannels(nbChannels) {}
    virtual ~SoundStreamDataProvider() = default;
    SoundStreamDataProvider(const SoundStreamDataProvider&) = delete;
    SoundStreamDataProvider& operator=(const SoundStreamDataProvider&) = delete;

    virtual void update(bool force) = 0;
    virtual u64 pullData(void* buffer, u64 bytes) = 0;
    virtual u64 getRemainingByteSize() const = 0;
    virtual u64 getEntireByteSize() const = 0;
    virtual u64 getEntireSampleSize() const = 0;
    virtual u64 getCurrentSamplePosition() const = 0;
    virtual uPtr getClientData() const = 0;
    virtual bool isReadyToStart() const = 0;
    virtual u64 getByteBlockPosition(u64 /*sample*/) const { return 0; }
    virtual void prefetchNextStream() = 0;
    virtual void setNextStreamNow() = 0;
    virtual bool isFirstBuffer(u64 /*position*/) const { return false; }
    virtual u64 getSampleOffsetInBuffer(u64 /*a*/, u64 /*b*/) const { return 0; }

    // Called by a voice whose current source has no bytes left, with its
    // playing position in samples; answers true when it switched sources.
    bool udpateAndChangeSourceWhenPossible(u64 position);
    void resetState() { m_state = passedBeginning; }
    State getState() const { return m_state; }
    u32 getNbChannels() const { return m_nbChannels; }

protected:
    State m_state = passedBeginning;
    u32 m_nbChannels;
};

} // namespace aulo
