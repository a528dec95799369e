#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

// Decides which date-gated content (mash-ups) is offered today. The game
// hands over candidates with their activation dates, asks for a fetch, waits
// until the fetch is done and then reads the names on offer.
class UnlockAdapter : public TemplateSingleton<UnlockAdapter>
{
public:
    UnlockAdapter() = default;
    ~UnlockAdapter() override = default;

    // Asked before the candidates are filled in.
    virtual bool IsAvailable() const = 0;
    virtual bool IsConnected() const = 0;
    // The player's current offline cluster, handed over after the candidates.
    virtual void SetOfflineCluster(s32 cluster) = 0;
    // Asked before the fetch result is read.
    virtual bool IsReady() const = 0;
    virtual void FetchMashups() = 0;
    virtual bool IsMashupRequestDone() const = 0;
    virtual vector<String8> GetMashupList() const = 0;
    virtual vector<String8> GetAvatarList() const = 0;
    // Whether the reward of that index is unlocked.
    virtual bool IsRewardUnlocked(s32 reward) const = 0;
    // Shop ordering key of an item; the largest s32 value puts it last.
    virtual s32 GetSKUItemHighlightPosition(const String8* item) const = 0;
    virtual void ClearMashupEntries() = 0;
    // `date` is YYYYMMDD; only month and day count.
    virtual void AddMashupEntry(const String8& name, s32 date) = 0;
};

} // namespace QAN
