#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

class HTTPFileRequest;
class URL;

// The service that turns an address into a running download. The console
// implementation is created at start-up; files opened by address reach it
// through its one registered instance.
class HTTPFileServiceProvider : public TemplateSingleton<HTTPFileServiceProvider>
{
public:
    HTTPFileServiceProvider() = default;
    ~HTTPFileServiceProvider() override = default;

    // Null when no download can start, or the file would be longer than
    // `maxLength` bytes: a server's announced length is never trusted with
    // an allocation of any size.
    virtual HTTPFileRequest* requestFile(const URL& url, u64 maxLength) = 0;
    // Cancels a running download, then destroys the request. Null is ignored.
    virtual void disposeRequest(HTTPFileRequest* request) = 0;
    // The program is leaving: requests still waiting give up at once and
    // every later one fails.
    virtual void requestGlobalEnd() = 0;
};

} // namespace QAN
