/*
 * Adds up what one title needs in blocks and inodes and reads what the console has free.
 * StartGetTitleRequirement and GetBannerRequirement hand the shop library a record to write its
 * measure into, so the sums in GetRequirementDetails mean something only once those measures have
 * arrived. They take in contentsReq and bannerReq, while titleReq stays apart.
 */
#include "online/shop/Wii/Requirement.h"

#include "online/shop/Wii/DLC_Storage.h"
#include "online/shop/Wii/SHO_Errors.h"

namespace QAN
{

namespace
{

// A measure the library has not given counts as nothing.
u32 measured(s32 value) { return value > 0 ? static_cast<u32>(value) : 0u; }

} // namespace

Requirement::Requirement(u64 titleId, ErrorManager* error) : m_titleID(titleId), _error(error)
{
    ClearAllRequirements();
}

void Requirement::ClearAllRequirements()
{
    titleReq = contentsReq = bannerReq = ec::ECResourceRequirement();
    useBlock = useInode = freeBlock = freeInode = SDuseBlock = NAND_RequirementFlag = 0;
    isSpace = false;
}

s32 Requirement::StartGetTitleRequirement()
{
    // A measure never needs the parental code.
    ec::EC_SetParameter("PCPW", "");
    return ec::EC_GetTitleResourceRequirement(m_titleID, 4, &titleReq);
}

s32 Requirement::GetBannerRequirement() { return ec::EC_GetTitleResourceRequirement(m_titleID, 0, &bannerReq); }

bool Requirement::GetRequirementDetails(s32)
{
    useBlock = measured(contentsReq.userBlocks) + measured(bannerReq.userBlocks);
    useInode = measured(contentsReq.userInodes) + measured(bannerReq.userInodes);
    SDuseBlock = measured(contentsReq.userBlocks);
    // The banner joins the SD need only while DLC_ExtExistContent(0) finds nothing: contents of
    // 100 blocks and a banner of 4 give 104, otherwise 100.
    if (!DLC_ExtExistContent(0))
        SDuseBlock += measured(bannerReq.userBlocks);
    UpdateUserAvailableArea();
    return true;
}

void Requirement::UpdateUserAvailableArea()
{
    const s32 result = DLC_CNTSDGetUserAvailableArea(nullptr, nullptr, &freeBlock, &freeInode);
    if (result != 0 && _error)
        _error->SetDLC(result, nullptr, -1);
}

u32 Requirement::GetFreeBlock()
{
    UpdateUserAvailableArea();
    return freeBlock;
}

u32 Requirement::GetFreeInode()
{
    UpdateUserAvailableArea();
    return freeInode;
}

} // namespace QAN
