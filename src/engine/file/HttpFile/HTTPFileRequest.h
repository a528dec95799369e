#pragma once

#include "core/Types.h"

#include <atomic>

namespace QAN
{

class HTTPFileRequestResult;

// Download rates, in bits per second.
struct QoS
{
    std::atomic<u32> m_bitrate{0};    // over the last delivery
    std::atomic<u32> m_bitrateAvg{0}; // since the download started
};

struct QoSData
{
    f64 m_startTimeInSec = 0.0;
    f64 m_lastWriteTimeInSec = 0.0;
    QoS m_qos;
};

// One download of the HTTP file service: its result (the file being
// written) and its rates. The console implementation runs the transfer.
class HTTPFileRequest
{
public:
    explicit HTTPFileRequest(HTTPFileRequestResult* result);
    virtual ~HTTPFileRequest();
    HTTPFileRequest(const HTTPFileRequest&) = delete;
    HTTPFileRequest& operator=(const HTTPFileRequest&) = delete;

    virtual bool isFinished() { return true; }
    virtual bool failed() { return false; }
    virtual void cancel() {}

    // Holds one reference to the result it stores.
    void setHttpFileRequestResult(HTTPFileRequestResult* result);
    HTTPFileRequestResult* getResult() const { return m_result; }
    u32 getBitRate() const { return m_qosData.m_qos.m_bitrate; }
    u32 getBitRateAvg() const { return m_qosData.m_qos.m_bitrateAvg; }

    // Seconds on the console clock's real-time base: rates follow the wall.
    static f64 now();

protected:
    void initQoS();
    void startQoS();
    // After `bytes` more were written.
    void updateQoS_Impl(u32 bytes);

    HTTPFileRequestResult* m_result = nullptr;
    QoSData m_qosData;
};

} // namespace QAN
