/*
 * Gathers the tag objects into one list and connects the persistent ones to the save manager. The
 * constructor only stores addresses; init() then walks the same list, so a tag left out of it is
 * never registered for saving.
 */
#include "online/tracking/QK_TrackingTagsCollection.h"

#include "core/strings/StringID.h"

namespace QAN
{

// The addresses point at members of this same object, so a copied m_tags would still refer to the
// tags of the original. Keep the order equal to the declarations in the header.
QK_TrackingTagsCollection::QK_TrackingTagsCollection()
    : m_tags{&tagGameStart,
              &tagGameDLC,
              &tagGameCluster,
              &tagLevelStop,
              &tagQKTVStop,
              &tagUGCShared,
              &tagShopExit,
              &tagShopStart,
              &tagAwardUnlock,
              &tagSweatStop,
              &tagDancerCard,
              &tagPlayerRecap,
              &tagShopAction,
              &tagActionPopup,
              &tagMMResGVX,
              &tagMMResGVXSession,
              &tagTest}
{
}

void QK_TrackingTagsCollection::init()
{
    QK_SaveManager* saves = QK_SaveManager::getptr();
    // Without a save manager nothing is registered and the caller gets no sign of it.
    if (!saves)
        return;
    String8 saveName;
    for (QK_TrackingTag* tag : m_tags)
    {
        if (!tag->isPersistent())
            continue;
        // The id depends on the tag's name alone: SWEAT_STOP, if persistent, is stored under the
        // id of "QK_TrackingTag_SWEAT_STOP". Two persistent tags with one name would ask for the
        // same id.
        saveName.setTextFormat("QK_TrackingTag_%s", tag->getName());
        saves->registerSavableObject(StringID(saveName).getId(), tag);
    }
}

} // namespace QAN
