/*
 * Owns the file a download is written to and deletes itself when the last reference is dropped.
 */
#include "engine/file/HttpFile/HTTPFileRequestResult.h"

#include "core/file/RWFile.h"
#include "core/memory/Memory.h"

namespace QAN
{

HTTPFileRequestResult::HTTPFileRequestResult(RWFile* file, s64 length, const URL& url, bool fileOK)
    : m_file(file), m_length(length), m_url(url), m_fileOK(file && fileOK ? 1 : 0)
{
}

HTTPFileRequestResult::~HTTPFileRequestResult()
{
    // Only a usable file is closed, but the object is deleted either way.
    if (m_file && m_fileOK)
        m_file->close();
    deleteCategory(m_file);
}

void HTTPFileRequestResult::decRefCount()
{
    // Nothing may touch the object after this.
    if (--m_refCount == 0)
        deleteCategory(this);
}

s64 HTTPFileRequestResult::getAvailableLength() const { return m_fileOK ? m_file->getAvailableData() : 0; }

} // namespace QAN
