#pragma once

#include "core/Types.h"

namespace QAN
{

// Owns the z-list nodes of the views; each view's node is known by its id.
class GFX_ZlistManager
{
public:
    // A new node; ids start at 0 and are never reused while nodes exist.
    static u32 createZListView();
    static void destroyAll();
    static u32 getZListCount();
};

} // namespace QAN
