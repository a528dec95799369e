#pragma once

#include "core/Types.h"

namespace QAN
{

// Atlas containers by texture. The default container can only be read once
// the file system is up; until the atlas reader exists the manager records
// that it was asked for and holds no container.
class UVAtlasManager
{
public:
    // False when there is no file manager to read through.
    bool loadDefault();
    bool isDefaultRequested() const { return m_defaultRequested != 0; }
    u32 getAtlasCount() const { return 0; }

private:
    int m_defaultRequested = 0;
};

} // namespace QAN
