#pragma once

// The records of the buffers a streamed voice has submitted: the client
// writes one per buffer it hands to the voice, the audio callback reads them
// back in order as the voice plays through them. Voices submit at most two
// buffers ahead, so a ring of four records never overtakes its reader.

#include "core/Types.h"

namespace aulo
{

// Told of a streamed voice's playing position, inside the audio callback.
class AudioCallbackStreamUpdateClient
{
public:
    virtual void audioCallbackUpdateStreamPosition(void* clientData, u64 samplePosition) = 0;
    virtual ~AudioCallbackStreamUpdateClient() = default;
};

class StreamBufferInfo
{
public:
    static constexpr u32 INFO_COUNT = 4;

    struct Info
    {
        void setInfo(void* dataBuffer, void* clientData, u64 currentDataSampleSize, u64 sourceSamplePositionBeforeSubmit,
                     u32 bufferSampleSize, u64 sourceIndex, bool isLastBuffer);

        u64 m_sourceIndex = 0;
        u64 m_sourceSamplePositionBeforeSubmit = 0;
        void* m_dataBuffer = nullptr;
        u64 m_currentDataSampleSize = 0;
        u32 m_bufferSampleSize = 0;
        void* m_clientData = nullptr;
        StreamBufferInfo* m_streamBufferInfo = nullptr;
        bool m_isLastBuffer = false;
    };

    StreamBufferInfo();
    StreamBufferInfo(const StreamBufferInfo&) = delete;
    StreamBufferInfo& operator=(const StreamBufferInfo&) = delete;

    // The record to fill next; the index moves on (no fullness check).
    Info* getNextWriteInfo();
    // The oldest unread record, null when all were read.
    Info* getNextReadInfo();
    void reinit();
    void audioCallbackUpdateStreamPosition(void* clientData, u64 samplePosition);

    void setAudioCallbackStreamUpdateClient(AudioCallbackStreamUpdateClient* client)
    {
        m_audioCallbackStreamUpdateClient = client;
    }
    AudioCallbackStreamUpdateClient* getAudioCallbackStreamUpdateClient() const
    {
        return m_audioCallbackStreamUpdateClient;
    }

    u64 m_measuredSamplesAtBeginningOfBuffer = 0;
    Info* m_activeBufferInfo = nullptr;

private:
    AudioCallbackStreamUpdateClient* m_audioCallbackStreamUpdateClient = nullptr;
    Info m_infoArray[INFO_COUNT];
    u32 m_nextReadInfoIndex = 0;
    u32 m_nextWriteInfoIndex = 0;
};

} // namespace aulo
