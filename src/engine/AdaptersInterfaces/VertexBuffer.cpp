/*
 * Forwards locking, unlocking and release to the graphics adapter; the vertex buffer also
 * remembers its mapped pointer between Lock and Unlock.
 */
#include "engine/AdaptersInterfaces/VertexBuffer.h"

#include "engine/AdaptersInterfaces/GFXAdapter.h"

namespace QAN
{

QAN_VertexBuffer::~QAN_VertexBuffer()
{
    release();
}

void QAN_VertexBuffer::release()
{
    // With no adapter instance, the release is skipped.
    if (mp_VertexBuffer)
        if (GFXAdapter* gfx = GFXAdapter::getptr())
            gfx->releaseVertexBuffer(this);
}

void QAN_VertexBuffer::Lock(void** data)
{
    // Locks the whole buffer from byte 0: 100 vertices of 24 bytes ask for 2400.
    GFXAdapter::getptr()->LockVertexBuffer(this, data, 0, m_nVertex * m_structVertexSize, 0);
    m_pLockedData = static_cast<u8*>(*data);
}

void QAN_VertexBuffer::Unlock()
{
    GFXAdapter::getptr()->UnlockVertexBuffer(this);
    m_wgpWrite = 0;
    m_pLockedData = nullptr;
}

void QAN_IndexBuffer::Lock(void** data)
{
    GFXAdapter::getptr()->LockIndexBuffer(this, data);
}

void QAN_IndexBuffer::Unlock()
{
    GFXAdapter::getptr()->UnlockIndexBuffer(this);
}

} // namespace QAN
