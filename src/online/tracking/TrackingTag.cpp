/*
 * Saves, loads, resets and destroys a tag by walking its attribute list. The order of that list is
 * the layout of the saved record, and saving, loading and the size computation apply the same
 * persistence test, so the three must change together. Loading checks version, size and remaining
 * bytes before it touches an attribute.
 */
#include "online/tracking/TrackingTag.h"

#include "core/archive/ArchiveMemory.h"

namespace QAN
{

TrackingTag::~TrackingTag()
{
    for (TrackingTagAttribAbstract* attrib : m_attribs)
        delete attrib;
}

void TrackingTag::reset()
{
    for (TrackingTagAttribAbstract* attrib : m_attribs)
        attrib->reset();
}

// One persistent attribute is enough; a tag without attributes answers false.
bool TrackingTag::isPersistent() const
{
    for (const TrackingTagAttribAbstract* attrib : m_attribs)
        if (attrib->isPersistent())
            return true;
    return false;
}

int QK_TrackingTag::onSaving(ArchiveMemory* archive)
{
    u32 version = getVersion();
    u32 size = getRequiredSpace();
    archive->serialize(version);
    archive->serialize(size);
    for (TrackingTagAttribAbstract* attrib : m_attribs)
        if (attrib->isPersistent())
            attrib->serialize(*archive);
    return 1;
}

// The fields must be read in the order onSaving writes them: version, size, then attributes.
int QK_TrackingTag::onLoading(ArchiveMemory* archive)
{
    u32 version = 0;
    archive->serialize(version);
    // A version of all one bits is refused even if getVersion were to answer the same number.
    if (archive->hasError() || version == u32(-1) || version != getVersion())
        return 0;
    u32 size = 0;
    archive->serialize(size);
    const u32 expected = getRequiredSpace();
    // The stored size counts the header too, so it is compared with the full getRequiredSpace.
    m_requiredSpaceIsValid = !archive->hasError() && size == expected ? 1 : 0;
    // Every saved attribute has a fixed size, so a record whose bytes are all
    // there cannot fail half-way and leave some attributes loaded.
    if (!m_requiredSpaceIsValid || archive->getBytesLeft() < expected - 8)
        return 0;
    for (TrackingTagAttribAbstract* attrib : m_attribs)
        if (attrib->isPersistent())
            attrib->serialize(*archive);
    return archive->hasError() ? 0 : 1;
}

// For example, one persistent TrackingTagAttrib_Int32 and one persistent TrackingTagAttrib_U64ID
// give 8 + 4 + 8 = 20. The result is never below 8, so the subtraction in onLoading cannot wrap.
u32 QK_TrackingTag::getRequiredSpace() const
{
    u32 space = 8;
    for (const TrackingTagAttribAbstract* attrib : m_attribs)
        if (attrib->isPersistent())
            space += attrib->getRequiredSpace();
    return space;
}

} // namespace QAN
