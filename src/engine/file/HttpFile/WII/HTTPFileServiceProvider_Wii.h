#pragma once

#include "engine/file/HttpFile/HTTPFileServiceProvider.h"
#include "engine/file/HttpFile/WII/HTTPFileRequest_Wii.h"

namespace QAN
{

// Downloads over the download slot of the shared HTTP connection, one at a
// time: the slot stays taken from requestFile to disposeRequest.
class HTTPFileServiceProvider_Wii : public HTTPFileServiceProvider
{
public:
    HTTPFileServiceProvider_Wii() = default;
    ~HTTPFileServiceProvider_Wii() override = default;

    HTTPFileRequest* requestFile(const URL& url, u64 maxLength) override;
    void disposeRequest(HTTPFileRequest* request) override;
    void requestGlobalEnd() override;

private:
    HTTPFileServiceProviderGlobalContext m_globalContext;
};

} // namespace QAN
