#pragma once

#include "core/file/Path.h"

namespace QAN
{

// The game's configuration as the generic game layer reads it. So far: the
// camera-shake catalogue.
class GameManagerConfig_Template
{
public:
    Path m_cameraShakeConfig;
};

} // namespace QAN
