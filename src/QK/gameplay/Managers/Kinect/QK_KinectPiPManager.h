#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Color.h"
#include "core/Types.h"

namespace QAN
{

// The camera picture of the picture-in-picture panels. Without a camera it
// draws nothing and every player's picture is the null handle, so the panels
// show none.
class QK_KinectPiPManager
{
public:
    static void create();
    static void destroy();
    static QK_KinectPiPManager* get() { return s_instance; }

    void init() {}
    void render() {}
    u64 getPlayerPictureHandle(QK_PlayerId /*player*/) const { return 0; }

    // A panel's own picture: its id, 0 when none can be made (always here).
    u64 createPiP(u32 /*kind*/, f32 /*scale*/) { return 0; }
    // The picture's tint per player 0 to 3 and its background.
    void setColorTable(u64 /*pipId*/, const Color* /*table*/, u32 /*count*/, const Color& /*clear*/) {}
    // The picture's texture; null while there is none.
    const void* getTexture(u64 /*pipId*/) const { return nullptr; }
    void releasePiP(u64 /*pipId*/) {}

private:
    static QK_KinectPiPManager* s_instance;
};

} // namespace QAN
