#pragma once

#include "core/Types.h"

namespace QAN
{

// The game's downloaded-song manager: installs queued songs from their
// descriptors and removes uninstalled ones, once per frame.
class QK_DLCManager
{
public:
    QK_DLCManager();
    ~QK_DLCManager();

    // Answers how many queued songs were handled.
    u32 update();

    static QK_DLCManager* s_instance;

private:
    u32 m_queued = 0;
};

} // namespace QAN
