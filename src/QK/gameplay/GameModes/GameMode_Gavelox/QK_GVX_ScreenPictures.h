#pragma once

#include "QK/gameplay/Managers/MenuAssets/MenuAssetType.h"
#include "core/Types.h"

namespace QAN
{

class IMenuAssetsClient;
class QK_MenuAsset;

// The pictures a floor screen loads before it enters (the vote's covers, the
// coach screens' coaches): up to four, requested for one client, and
// counted once they have arrived, ready or broken, so that a picture that
// fails never holds the screen back.
class QK_GVX_ScreenPictures
{
public:
    static constexpr u32 MAX_PICTURES = 4;

    // Asks slot `slot` for the picture `name` of a song. A request the
    // manager cannot take (no manager yet, no cache of the kind) counts as
    // arrived: there will be no picture to wait for.
    void request(u32 slot, u64 songId, MenuAssetType type, IMenuAssetsClient* client, const char* name);
    // A song's coach pictures, "coach1" to "coach4", for the first
    // `coachCount` coaches; a single coach needs none. The requests are made.
    void requestCoaches(u64 songId, u32 coachCount, IMenuAssetsClient* client);
    static u32 coachPictures(u32 coachCount)
    {
        return coachCount > 1 ? (coachCount < MAX_PICTURES ? coachCount : MAX_PICTURES) : 0;
    }
    // The requests are all made: `count` pictures are expected.
    void setRequested(u32 count)
    {
        m_menuAssetsRequested = count;
        m_requestsMade = 1;
    }
    // A status change of one of the pictures; recounts the arrived ones
    // (a picture told twice is counted once).
    void notify(const QK_MenuAsset* asset);
    // Every requested picture has arrived (also when none was asked for).
    bool allArrived();
    // Gives every picture back and forgets the requests.
    void release(IMenuAssetsClient* client);

    QK_MenuAsset* m_menuAssets[MAX_PICTURES] = {};
    u32 m_menuAssetsRequested = 0;
    u32 m_menuAssetsReady = 0;
    // The requests have been made (none may have been needed).
    int m_requestsMade = 0;

private:
    void recount();
    // Slots asked for whose request the manager refused.
    u32 m_refused = 0;
};

} // namespace QAN
