#include "CookedUIPage.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QANTools
{

QAN_IMPLEMENT_CREATION(CookedPausePage, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(CookedPausePage)
QAN_IMPLEMENT_CREATION(CookedTransitionPage, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(CookedTransitionPage)
QAN_IMPLEMENT_CREATION(CookedRecapPage, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(CookedRecapPage)
QAN_IMPLEMENT_CREATION(CookedPopupPage, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(CookedPopupPage)
QAN_IMPLEMENT_CREATION(CookedKeyboardPage, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(CookedKeyboardPage)

} // namespace QANTools
