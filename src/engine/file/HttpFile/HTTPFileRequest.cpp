/*
 * Ties a download to its reference-counted result and measures its transfer rates. startQoS sets
 * both time marks, then updateQoS_Impl, called after each write, derives the average from the
 * start mark and the current rate from the last write.
 */
#include "engine/file/HttpFile/HTTPFileRequest.h"

#include "engine/file/HttpFile/HTTPFileRequestResult.h"
#include "platform/os/os.h"

namespace QAN
{

HTTPFileRequest::HTTPFileRequest(HTTPFileRequestResult* result) : m_result(result)
{
    if (m_result)
        m_result->incRefCount();
    initQoS();
}

HTTPFileRequest::~HTTPFileRequest()
{
    if (m_result)
        m_result->decRefCount();
    m_result = nullptr;
}

void HTTPFileRequest::setHttpFileRequestResult(HTTPFileRequestResult* result)
{
    // Without this test, dropping the only reference would delete the very result about to be
    // stored.
    if (result == m_result)
        return;
    if (m_result)
        m_result->decRefCount();
    m_result = result;
    if (m_result)
        m_result->incRefCount();
}

f64 HTTPFileRequest::now() { return os::ticksToSeconds(os::getRealTime()); }

void HTTPFileRequest::initQoS()
{
    m_qosData.m_startTimeInSec = 0.0;
    m_qosData.m_lastWriteTimeInSec = 0.0;
    m_qosData.m_qos.m_bitrate = 0;
    m_qosData.m_qos.m_bitrateAvg = 0;
}

void HTTPFileRequest::startQoS()
{
    initQoS();
    m_qosData.m_startTimeInSec = now();
    m_qosData.m_lastWriteTimeInSec = m_qosData.m_startTimeInSec;
}

namespace
{
// A rate over an interval; none for an empty interval (a division by it
// would give infinity, which no u32 holds), saturated at the u32 range.
bool httpRate(f64 bits, f64 seconds, u32& out)
{
    if (!(seconds > 0.0))
        return false;
    const f64 rate = bits / seconds;
    // Clamped before the cast, since converting an out-of-range double to u32 is undefined. For
    // example, 500000 bytes over 2 seconds are 4000000 bits, a rate of 2000000.
    out = rate >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<u32>(rate);
    return true;
}
} // namespace

void HTTPFileRequest::updateQoS_Impl(u32 bytes)
{
    // An empty delivery leaves the last write time alone, so the next one is measured over the
    // whole gap.
    if (bytes == 0)
        return;
    const f64 t = now();
    const f64 available = m_result ? static_cast<f64>(m_result->getAvailableLength()) : 0.0;
    u32 rate = 0;
    if (httpRate(available * 8.0, t - m_qosData.m_startTimeInSec, rate))
        m_qosData.m_qos.m_bitrateAvg = rate;
    if (httpRate(static_cast<f64>(bytes) * 8.0, t - m_qosData.m_lastWriteTimeInSec, rate))
        m_qosData.m_qos.m_bitrate = rate;
    m_qosData.m_lastWriteTimeInSec = t;
}

} // namespace QAN
