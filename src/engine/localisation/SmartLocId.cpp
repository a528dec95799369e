/*
 * Resolves a player-facing text through the localisation manager or its own literal, and stores
 * both parts in cooked data.
 */
#include "engine/localisation/SmartLocId.h"

#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/localisation/LocalisationManager.h"

namespace QAN
{

String8 SmartLocId::getText() const
{
    if (!m_locId.isValid())
        return m_defaultText;
    // The null `found` is allowed: callers get a marker text, not a status.
    if (const LocalisationManager* manager = LocalisationManager::getptr())
        return manager->getText(m_locId, nullptr);
    // No manager yet: the same marker an absent line gives.
    return Localisation_Template().getText(m_locId, QAN_LANGUAGE_UNKNOWN, nullptr);
}

void SmartLocId::serialize(ArchiveMemory& archive)
{
    // Reading and writing share these calls, so swapping them would break existing cooked data.
    m_defaultText.serialize(archive);
    archive.serialize(m_locId.value);
}

QAN_IMPLEMENT_SERIALIZE(SmartLocId)

void SmartLocId::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_defaultText);
    QAN_SERIALIZE_MEMBER(m_locId);
}

} // namespace QAN
