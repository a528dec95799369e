#pragma once

#include "core/strings/LocalisationId.h"
#include "online/tracking/TrackingTagAttribAbstract.h"

namespace QAN
{

// The single-value attributes: a signed integer, a yes/no, a text, a
// localisation id and a 64-bit id.
class TrackingTagAttrib_Int32 : public TrackingTagAttrib<s32>
{
public:
    using TrackingTagAttrib<s32>::TrackingTagAttrib;

    // Adds to the value and marks it given.
    TrackingTagAttrib_Int32& operator+=(int amount);

    void serialize(ArchiveMemory& archive) override;
    u32 getRequiredSpace() const override { return 4; }
    void innerReset() override { m_value = 0; }
    void innerSerializeValue(String8& out) override;
};

// Held as an integer: any non-zero value reads as yes.
class TrackingTagAttrib_Bool : public TrackingTagAttrib_Int32
{
public:
    using TrackingTagAttrib_Int32::TrackingTagAttrib_Int32;
    void innerSerializeValue(String8& out) override;
};

class TrackingTagAttrib_String8 : public TrackingTagAttrib<String8>
{
public:
    using TrackingTagAttrib<String8>::TrackingTagAttrib;

    void serialize(ArchiveMemory& archive) override;
    // The length word and the text.
    u32 getRequiredSpace() const override { return 4 + m_value.getLen(); }
    bool hasFixedSize() const override { return false; }
    void innerReset() override { m_value.clear(); }
    void innerSerializeValue(String8& out) override { out = m_value; }
};

class TrackingTagAttrib_LocalisationId : public TrackingTagAttrib<LocalisationId>
{
public:
    TrackingTagAttrib_LocalisationId(const char* name, u32 length, int persistent, const char* serializedDefault)
        : TrackingTagAttrib<LocalisationId>(name, length, persistent, serializedDefault)
    {
        m_value = LocalisationId(0);
    }

    void serialize(ArchiveMemory& archive) override;
    u32 getRequiredSpace() const override { return 4; }
    void innerReset() override { m_value = LocalisationId(0); }
    void innerSerializeValue(String8& out) override;
};

// Sent as its high and low 32-bit halves, "high-low".
class TrackingTagAttrib_U64ID : public TrackingTagAttrib<u64>
{
public:
    using TrackingTagAttrib<u64>::TrackingTagAttrib;

    void serialize(ArchiveMemory& archive) override;
    u32 getRequiredSpace() const override { return 8; }
    void innerReset() override { m_value = 0; }
    void innerSerializeValue(String8& out) override;
};

} // namespace QAN
