/*
 * Hands out the records of a voice's submitted buffers from a ring, in the order they were
 * written. The write index moves on as a record is handed out, before the caller has filled it
 * with setInfo.
 */
#include "AuloEngine/Data/StreamBufferInfo.h"

namespace aulo
{

void StreamBufferInfo::Info::setInfo(void* dataBuffer, void* clientData, u64 currentDataSampleSize,
                                     u64 sourceSamplePositionBeforeSubmit, u32 bufferSampleSize, u64 sourceIndex,
                                     bool isLastBuffer)
{
    m_dataBuffer = dataBuffer;
    m_clientData = clientData;
    m_currentDataSampleSize = currentDataSampleSize;
    m_sourceSamplePositionBeforeSubmit = sourceSamplePositionBeforeSubmit;
    m_bufferSampleSize = bufferSampleSize;
    m_sourceIndex = sourceIndex;
    m_isLastBuffer = isLastBuffer;
}

StreamBufferInfo::StreamBufferInfo()
{
    for (Info& info : m_infoArray)
        info.m_streamBufferInfo = this;
}

StreamBufferInfo::Info* StreamBufferInfo::getNextWriteInfo()
{
    Info* info = &m_infoArray[m_nextWriteInfoIndex];
    m_nextWriteInfoIndex = (m_nextWriteInfoIndex + 1) % INFO_COUNT;
    return info;
}

StreamBufferInfo::Info* StreamBufferInfo::getNextReadInfo()
{
    // Equal indexes mean empty, so the four slots hold at most three unread records. With the read
    // index at 0, a fourth unread write would bring the write index back to 0 and the ring would
    // look empty.
    if (m_nextReadInfoIndex == m_nextWriteInfoIndex)
        return nullptr;
    Info* info = &m_infoArray[m_nextReadInfoIndex];
    m_nextReadInfoIndex = (m_nextReadInfoIndex + 1) % INFO_COUNT;
    return info;
}

// Resets the indexes and position state but leaves the update client and the old record contents
// in place, so a record must be filled again before its fields mean anything.
void StreamBufferInfo::reinit()
{
    m_nextReadInfoIndex = 0;
    m_nextWriteInfoIndex = 0;
    m_measuredSamplesAtBeginningOfBuffer = 0;
    m_activeBufferInfo = nullptr;
}

void StreamBufferInfo::audioCallbackUpdateStreamPosition(void* clientData, u64 samplePosition)
{
    if (m_audioCallbackStreamUpdateClient)
        m_audioCallbackStreamUpdateClient->audioCallbackUpdateStreamPosition(clientData, samplePosition);
}

} // namespace aulo
