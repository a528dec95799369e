/*
 * Creates reference-counted buffers and destroys each when its last reference goes, telling the
 * owner, if any, both times.
 */
#include "vexo/FBuff.h"

#include "private/system/Memory.h"

namespace vexo
{

FBuff* FBuff::Create(uint8_t* data, int64_t size, Owner* owner)
{
    FBuff* buffer = VEXO_NEW(FBuff, MemoryAllocID::Decoder_ReadBuffers, data, size, owner);
    if (buffer && owner)
        owner->OnBufferCreated(buffer);
    return buffer;
}

void FBuff::Destroy()
{
    // The owner is told first, while data and size can still be read.
    if (m_owner)
        m_owner->OnBufferDestroyed(this);
    m_data = nullptr;
    m_size = 0;
    VEXO_DELETE(this);
}

void FBuff::DecRefCount()
{
    // fetch_sub returns the old count, so 1 marks the last reference.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Destroy();
}

} // namespace vexo
