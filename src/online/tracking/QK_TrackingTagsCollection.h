#pragma once

#include "core/TemplateSingleton.h"
#include "online/tracking/QK_TrackingTag_GAME_START.h"
#include "online/tracking/QK_TrackingTag_GAME_DLC.h"
#include "online/tracking/QK_TrackingTag_GAME_CLUSTER.h"
#include "online/tracking/QK_TrackingTag_LEVEL_STOP.h"
#include "online/tracking/QK_TrackingTag_QKTV_STOP.h"
#include "online/tracking/QK_TrackingTag_UGC_SHARED.h"
#include "online/tracking/QK_TrackingTag_SHOP_EXIT.h"
#include "online/tracking/QK_TrackingTag_SHOP_START.h"
#include "online/tracking/QK_TrackingTag_AWARD_UNLOCK.h"
#include "online/tracking/QK_TrackingTag_SWEAT_STOP.h"
#include "online/tracking/QK_TrackingTag_DANCER_CARD.h"
#include "online/tracking/QK_TrackingTag_PLAYER_RECAP.h"
#include "online/tracking/QK_TrackingTag_SHOP_ACTION.h"
#include "online/tracking/QK_TrackingTag_ACTION_POPUP.h"
#include "online/tracking/QK_TrackingTag_MM_RESGVX.h"
#include "online/tracking/QK_TrackingTag_MM_RESGVXS.h"
#include "online/tracking/QK_TrackingTag_TEST.h"

#include <vector>

namespace QAN
{

// The game's tracking tags, one object per kind for the whole run, filled
// over time and sent when their moment comes.
class QK_TrackingTagsCollection : public TemplateSingleton<QK_TrackingTagsCollection>
{
public:
    QK_TrackingTagsCollection();
    ~QK_TrackingTagsCollection() override = default;

    // Registers each persistent tag's record with the save manager, under
    // the StringID of "QK_TrackingTag_" and the tag's name. Once, after the
    // save manager exists.
    void init();

    const std::vector<QK_TrackingTag*>& getTags() const { return m_tags; }

    QK_TrackingTag_GAME_START tagGameStart;
    QK_TrackingTag_GAME_DLC tagGameDLC;
    QK_TrackingTag_GAME_CLUSTER tagGameCluster;
    QK_TrackingTag_LEVEL_STOP tagLevelStop;
    QK_TrackingTag_QKTV_STOP tagQKTVStop;
    QK_TrackingTag_UGC_SHARED tagUGCShared;
    QK_TrackingTag_SHOP_EXIT tagShopExit;
    QK_TrackingTag_SHOP_START tagShopStart;
    QK_TrackingTag_AWARD_UNLOCK tagAwardUnlock;
    QK_TrackingTag_SWEAT_STOP tagSweatStop;
    QK_TrackingTag_DANCER_CARD tagDancerCard;
    QK_TrackingTag_PLAYER_RECAP tagPlayerRecap;
    QK_TrackingTag_SHOP_ACTION tagShopAction;
    QK_TrackingTag_ACTION_POPUP tagActionPopup;
    QK_TrackingTag_MM_RESGVX tagMMResGVX;
    QK_TrackingTag_MM_RESGVXS tagMMResGVXSession;
    QK_TrackingTag_TEST tagTest;

private:
    // The same tags in the same order, not owned.
    std::vector<QK_TrackingTag*> m_tags;
};

} // namespace QAN
