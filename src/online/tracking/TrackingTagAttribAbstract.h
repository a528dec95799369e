#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

namespace QAN
{

class ArchiveMemory;

// One named value of a tracking tag. The value's text is what the service
// receives; while nothing was given, the default text stands in for it when
// the catalogue gave one. A persistent attribute keeps its value across
// resets and travels in the save with its tag.
class TrackingTagAttribAbstract
{
public:
    TrackingTagAttribAbstract(const char* name, u32 serializedLength, int persistent, const char* serializedDefault);
    TrackingTagAttribAbstract(const TrackingTagAttribAbstract&) = delete;
    TrackingTagAttribAbstract& operator=(const TrackingTagAttribAbstract&) = delete;
    virtual ~TrackingTagAttribAbstract() = default;

    virtual u32 getAttribTypeId() const;
    // Reads or writes the value in the save data.
    virtual void serialize(ArchiveMemory& archive) = 0;
    // Bytes serialize takes for the current value.
    virtual u32 getRequiredSpace() const = 0;
    // True when serialize always takes getRequiredSpace bytes whatever the
    // value: only such attributes may be saved, as a tag's record size is
    // checked against its expected size on loading.
    virtual bool hasFixedSize() const { return true; }
    virtual void innerReset() = 0;
    virtual void innerSerializeValue(String8& out) = 0;

    const char* getName() const { return m_name.cStr(); }
    // A persistent attribute keeps its value; any other is unset and cleared.
    void reset();
    // The value's text, or the default text while unset.
    void serializeValue(String8& out);

    bool isSet() const { return m_isSet != 0; }
    bool isPersistent() const { return m_isPersistent != 0; }
    u32 getSerializedLength() const { return m_serializedLength; }
    bool hasSerializedDefault() const { return m_serializedDefaultIsSet != 0; }
    const String8& getSerializedDefault() const { return m_serializedDefault; }

protected:
    String8 m_name;
    int m_isSet = 0;
    int m_isPersistent;
    u32 m_serializedLength;
    int m_serializedDefaultIsSet;
    String8 m_serializedDefault;

    friend class TrackingTag;
};

// An attribute holding one value of type T.
template <typename T>
class TrackingTagAttrib : public TrackingTagAttribAbstract
{
public:
    using TrackingTagAttribAbstract::TrackingTagAttribAbstract;

    virtual void setValue(const T& value)
    {
        m_value = value;
        m_isSet = 1;
    }
    virtual const T& getValue() { return m_value; }

protected:
    T m_value{};
};

} // namespace QAN
