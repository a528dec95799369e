#include "online/tracking/QK_OfflineClustering.h"

#include "core/strings/StringID.h"

namespace QAN
{

void QK_OfflineClustering::init()
{
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->registerSavableObject(StringID("QK_OfflineClustering").getId(), this);
}

} // namespace QAN
