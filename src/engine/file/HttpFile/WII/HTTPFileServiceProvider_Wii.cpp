/*
 * Hands out downloads that all share one connection slot, so a second request gets null until the
 * first is disposed of. A successful requestFile keeps the slot; its failure path gives it back.
 */
#include "engine/file/HttpFile/WII/HTTPFileServiceProvider_Wii.h"

#include "core/memory/Memory.h"

namespace QAN
{

HTTPFileRequest* HTTPFileServiceProvider_Wii::requestFile(const URL& url, u64 maxLength)
{
    // TakeControl comes last because a refusal by an earlier test must not leave the slot taken.
    if (m_globalContext.m_endRequested || !NHTTP::IsInitialized() || url.isEmpty() ||
        !NHTTP::TakeControl(NHTTP::eDOWNLOAD, nullptr))
        return nullptr;
    auto* request = new (MemoryId::mId_FileSystem) HTTPFileRequest_Wii();
    if (request && request->init(url, m_globalContext, maxLength))
    {
        request->exec();
        return request;
    }
    deleteCategory(request);
    if (NHTTP::IsInControl(NHTTP::eDOWNLOAD))
        NHTTP::ReleaseControl(NHTTP::eDOWNLOAD);
    return nullptr;
}

void HTTPFileServiceProvider_Wii::disposeRequest(HTTPFileRequest* request)
{
    if (!request)
        return;
    // The connection callback writes through the request, so a running transfer is stopped before
    // the delete. The slot is released last, since the request's destructor still deletes the
    // slot's connection.
    if (request->getResult() && !request->isFinished())
        request->cancel();
    deleteCategory(request);
    if (NHTTP::IsInControl(NHTTP::eDOWNLOAD))
        NHTTP::ReleaseControl(NHTTP::eDOWNLOAD);
}

void HTTPFileServiceProvider_Wii::requestGlobalEnd() { m_globalContext.m_endRequested = true; }

} // namespace QAN
