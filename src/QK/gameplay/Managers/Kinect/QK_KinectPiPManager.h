#pragma once

#include "QK/gameplay/QK_PlayerId.h"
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

private:
    static QK_KinectPiPManager* s_instance;
};

} // namespace QAN
