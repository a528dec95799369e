#include "QK/gameplay/components/UI/QK_UIPage_Country_Choice.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Country_Choice, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Country_Choice_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Country_Choice)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Country_Choice_Template)

ActorComponent* QK_UIPage_Country_Choice_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Country_Choice();
}

String8 QK_UIPage_Country_Choice::getCountryCode(u32 countryId) const
{
    return countryId != NO_COUNTRY && countryId == m_countryID ? m_countryCode : String8();
}

bool QK_UIPage_Country_Choice::isFlagCode(const String8& code)
{
    const u32 length = code.getLen();
    if (length < 2 || length > 3)
        return false;
    for (u32 i = 0; i < length; ++i)
        if (code.cStr()[i] < 'A' || code.cStr()[i] > 'Z')
            return false;
    return true;
}

void QK_UIPage_Country_Choice::resetData()
{
    // The chosen country survives: an edit starts from the card's own.
    ++m_resetCount;
}

void QK_UIPage_Country_Choice::preloadPageWithFlag(u32 countryId)
{
    m_preloadedCountries.push_back(countryId);
}

void QK_UIPage_Country_Choice::preloadPageWithFlagIndex(u32 index)
{
    m_preloadedPages.push_back(index);
}

void QK_UIPage_Country_Choice::unloadFlags()
{
    ++m_unloadCount;
    m_preloadedCountries.clear();
    m_preloadedPages.clear();
}

} // namespace QAN
