#pragma once

#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescTemplate.h"

namespace QAN
{

class QK_AvatarDescComponent;

// One avatar of the catalogue: its descriptor while registered (null while
// released), its status and whether a song brought it.
class QK_AvatarDatabaseEntry
{
public:
    // The descriptor's template, null while released.
    const QK_AvatarDescTemplate* getDescriptor() const;

    const QK_AvatarDescComponent* m_avatarDesc = nullptr;
    AvatarStatus m_avatarStatus = StatusUnlocked;
    int m_isDlc = 0;
};

} // namespace QAN
