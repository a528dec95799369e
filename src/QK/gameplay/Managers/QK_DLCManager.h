#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

// The game's downloaded-song manager: installs queued songs from their
// descriptors and removes uninstalled ones, once per frame.
class QK_DLCManager : public TemplateSingleton<QK_DLCManager>
{
public:
    QK_DLCManager() = default;
    ~QK_DLCManager() override = default;

    // Answers how many queued songs were handled.
    u32 update();

private:
    u32 m_queued = 0;
};

} // namespace QAN
