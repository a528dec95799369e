#pragma once

#include "core/archive/ArchiveMemory.h"
#include "online/tracking/TrackingSerializer.h"
#include "online/tracking/TrackingTagAttribAbstract.h"

#include <vector>

namespace QAN
{

// A list of values sent joined by ",". Saved as a u32 count and each element.
template <typename T>
class TrackingTagAttrib_Array : public TrackingTagAttrib<std::vector<T>>
{
public:
    using TrackingTagAttrib<std::vector<T>>::TrackingTagAttrib;

    // Marks the attribute given and appends the element.
    void addElement(const T& element)
    {
        this->m_isSet = 1;
        this->m_value.push_back(element);
    }
    // Bytes of one element as saved, for every element type.
    virtual u32 getElementSize() const { return 4; }

    void serialize(ArchiveMemory& archive) override
    {
        u32 count = u32(this->m_value.size());
        // A count that cannot fit in the bytes left is refused before any element is made.
        if (!archive.serializeCount(count, 4))
        {
            this->m_value.clear();
            return;
        }
        if (archive.isReading())
            this->m_value.assign(count, T{});
        for (T& element : this->m_value)
            serializeElement(archive, element);
        if (archive.hasError())
            this->m_value.clear();
    }
    u32 getRequiredSpace() const override
    {
        u32 space = 4;
        for (const T& element : this->m_value)
            space += elementSpace(element);
        return space;
    }
    bool hasFixedSize() const override { return false; }
    void innerReset() override { this->m_value.clear(); }
    void innerSerializeValue(String8& out) override
    {
        out.clear();
        String8 text;
        for (size_t i = 0; i < this->m_value.size(); ++i)
        {
            QK_TrackingSerializer::serialize(text, this->m_value[i]);
            if (i)
                out += ",";
            out += text;
        }
    }

private:
    static void serializeElement(ArchiveMemory& archive, u32& element) { archive.serialize(element); }
    static void serializeElement(ArchiveMemory& archive, LocalisationId& element) { archive.serialize(element.value); }
    static void serializeElement(ArchiveMemory& archive, String8& element) { element.serialize(archive); }
    static u32 elementSpace(const String8& element) { return 4 + element.getLen(); }
    template <typename U>
    static u32 elementSpace(const U&)
    {
        return 4;
    }
};

} // namespace QAN
