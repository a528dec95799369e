#pragma once

namespace QAN
{

class Pickable;

class AIUtils
{
public:
    // Sets or clears the object's always-active state in the world update;
    // 2D objects and objects without an update record are left alone.
    static void setAlwaysActive(Pickable* pickable, int alwaysActive);
};

} // namespace QAN
