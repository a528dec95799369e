#pragma once

// What the song being bought needs of the console's storage, as the shop
// library measured it, beside what the console has free. Counts are
// file-system blocks of 16 KiB and inodes; the player sees blocks of eight.

#include "core/Types.h"
#include "platform/ec/ec.h"

namespace QAN
{

class ErrorManager;

class Requirement
{
public:
    Requirement(u64 titleId, ErrorManager* error);

    void ClearAllRequirements();
    // Asks the library what the data title itself needs (with its metadata);
    // the operation id or the library's refusal.
    s32 StartGetTitleRequirement();
    s32 GetBannerRequirement();
    // Adds up the measured needs and refreshes the free space. Always true.
    bool GetRequirementDetails(s32 index);
    void UpdateUserAvailableArea();
    u32 GetFreeBlock();
    u32 GetFreeInode();

    // Player blocks of a file-system count, rounded up.
    static u32 userBlocks(u32 fsBlocks) { return (fsBlocks + 7) / 8; }

    ec::ECResourceRequirement titleReq, contentsReq, bannerReq;
    u32 useBlock = 0, useInode = 0, freeBlock = 0, freeInode = 0, SDuseBlock = 0, NAND_RequirementFlag = 0;
    bool isSpace = false;
    u64 m_titleID = 0;

private:
    ErrorManager* _error = nullptr;
};

} // namespace QAN
