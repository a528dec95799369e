#pragma once

#include "core/Types.h"

namespace QAN
{

// The camera HUD's one flag: whether the panels follow the players' order
// in front of the camera.
class QK_KinectHUDManager
{
public:
    virtual ~QK_KinectHUDManager() = default;

    static void create();
    static void destroy();
    static QK_KinectHUDManager* getptr() { return s_instance; }

    void init() { m_playerOrderHUD = false; }

    bool m_playerOrderHUD = false;

private:
    static QK_KinectHUDManager* s_instance;
};

} // namespace QAN
