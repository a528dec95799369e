#include "QK/gameplay/Managers/Timeline/NetworkObject.h"

#include "core/memory/Memory.h"

#include <atomic>

namespace QAN
{

namespace NetworkObjectImpl
{
// Timelines are read on the loader thread while the main thread may build
// objects of its own: the counter must not hand out one id twice.
std::atomic<u32> s_newNetworkID{1};
} // namespace NetworkObjectImpl

QAN_IMPLEMENT_CREATION(NetworkObject, mId_Serialization)

u32 NetworkObject::getNewNetworkId()
{
    return NetworkObjectImpl::s_newNetworkID.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace QAN
