#pragma once

#include "core/TemplateSingleton.h"
#include "online/tracking/QK_TrackingTag_LEVEL_STOP.h"
#include "online/tracking/QK_TrackingTag_PLAYER_RECAP.h"

namespace QAN
{

// The game's tracking tags, one object per kind for the whole run, filled
// over time and sent when their moment comes.
class QK_TrackingTagsCollection : public TemplateSingleton<QK_TrackingTagsCollection>
{
public:
    QK_TrackingTagsCollection() = default;
    ~QK_TrackingTagsCollection() override = default;

    // Registers each persistent tag's record with the save manager; no tag
    // of the collection persists yet, so there is nothing to register.
    void init() {}

    QK_TrackingTag_LEVEL_STOP tagLevelStop;
    QK_TrackingTag_PLAYER_RECAP tagPlayerRecap;
};

} // namespace QAN
