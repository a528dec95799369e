#pragma once

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "online/tracking/TrackingTagAttribAbstract.h"

#include <vector>

namespace QAN
{

// A named record of attributes, sent in attribute order. It owns its
// attributes.
class TrackingTag
{
public:
    TrackingTag() = default;
    TrackingTag(const TrackingTag&) = delete;
    TrackingTag& operator=(const TrackingTag&) = delete;
    virtual ~TrackingTag();

    virtual const char* getName() const = 0;
    // Resets every attribute; persistent ones keep their values.
    void reset();
    // True when any attribute is persistent.
    bool isPersistent() const;

    const std::vector<TrackingTagAttribAbstract*>& getAttribs() const { return m_attribs; }

protected:
    // Builds an attribute, appends it and answers it for the tag's member.
    // Only an attribute that always saves the same number of bytes may be
    // persistent: a variable one is kept out of the save.
    template <typename A, typename... Extra>
    A* addAttrib(const char* name, u32 length, int persistent, const char* serializedDefault, Extra&&... extra)
    {
        A* attrib = new A(name, length, persistent, serializedDefault, static_cast<Extra&&>(extra)...);
        if (attrib->m_isPersistent && !attrib->hasFixedSize())
            attrib->m_isPersistent = 0;
        m_attribs.push_back(attrib);
        return attrib;
    }

    std::vector<TrackingTagAttribAbstract*> m_attribs;
};

// The save side of a tag: its record is the version, the size and each
// persistent attribute in order, big-endian.
class QK_TrackingTag : public TrackingTag, public ISavable
{
public:
    int onSaving(ArchiveMemory* archive) override;
    // A record of another version or size, or one cut short, loads nothing
    // and answers 0; the attributes keep their values.
    int onLoading(ArchiveMemory* archive) override;
    // 8 bytes of header plus the persistent attributes.
    u32 getRequiredSpace() const override;
    virtual u32 getVersion() const = 0;

    bool isRequiredSpaceValid() const { return m_requiredSpaceIsValid != 0; }

private:
    int m_requiredSpaceIsValid = 0;
};

} // namespace QAN
