/*
 * Holds one patch bank and leaves the reading of it to the animation manager. flushPhysicalData
 * frees the bank and resets m_pOwnerData, so the flush in the destructor cannot free the same bank
 * twice.
 */
#include "engine/animation/AnimPatchBankResource.h"

#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimPatchBank.h"

namespace QAN
{

AnimPatchBankResource::AnimPatchBankResource(const Path& path) : AnimPatchBankResource(URI(path)) {}

AnimPatchBankResource::AnimPatchBankResource(const URI& uri) : Resource(uri) {}

// A resource destroyed while still holding its data frees it too.
AnimPatchBankResource::~AnimPatchBankResource()
{
    flushPhysicalData();
}

Resource* AnimPatchBankResource::create(const URI& uri)
{
    return new (MemoryId::mId_Resource) AnimPatchBankResource(uri);
}

bool AnimPatchBankResource::tryLoadFile()
{
    AnimManager* manager = AnimManager::getptr();
    // Without an animation manager the load fails. This method does not set m_pOwnerData itself;
    // the manager receives the resource for that load.
    return manager && manager->loadAnimPatchBank(this, getPath(), m_canLoadBin);
}

void AnimPatchBankResource::flushPhysicalData()
{
    deleteCategory(m_pOwnerData);
    m_pOwnerData = nullptr;
}

} // namespace QAN
