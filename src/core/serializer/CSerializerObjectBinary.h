#pragma once

#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

// The positional, big-endian binary form of all cooked data, over an
// ArchiveMemory. Every stream begins with the u32 data version; then come the
// fields in the order the classes visit them, with no names, tags or padding.
// Fixed-class pointers carry a presence word.
class CSerializerObjectBinary : public CSerializerObject
{
public:
    using CSerializerObject::Serialize;

    CSerializerObjectBinary();
    // Deletes the archive when it owns it.
    ~CSerializerObjectBinary() override;

    // Starts a stream over `archive` in the archive's direction: transfers the
    // data version (written, or read into m_engineDataVersion). With `destroy`
    // the serializer owns the archive (made by the categorised new) and
    // deletes it.
    void Init(ArchiveMemory* archive, int destroy) { Init(archive, destroy, nullptr, 0); }
    // The same with a caller's block for the load-in-place form, which is
    // only ever given with its size (the binary form ignores both).
    virtual void Init(ArchiveMemory* archive, int destroy, char* block, u32 blockSize);
    // A new reading pass over the same archive from its start.
    void rewindForReading();
    // Gives `to` the data of `from` by writing `from` as a copy (flags 0x80)
    // and reading it back into `to` as cooked data (flags 0x40), so each class
    // copies itself the way it is cooked. False when either pass fails.
    static bool copyObject(IRTTIObject& from, IRTTIObject& to);
    ArchiveMemory* getArchive() const { return m_serializer; }

    bool OpenElement(const char* name, u32 index) override;
    void CloseGroup() override;

    void Serialize(const char* name, unsigned long& value) override;
    void Serialize(const char* name, char& value) override;
    void Serialize(const char* name, unsigned char& value) override;
    void Serialize(const char* name, short& value) override;
    void Serialize(const char* name, int& value) override;
    void Serialize(const char* name, unsigned short& value) override;
    void Serialize(const char* name, unsigned int& value) override;
    void Serialize(const char* name, long long& value) override;
    void Serialize(const char* name, float& value) override;
    void Serialize(const char* name, unsigned long long& value) override;
    void Serialize(const char* name, bool& value) override;
    void Serialize(const char* name, Vec2d& value) override;
    void Serialize(const char* name, Vec3d& value) override;
    void Serialize(const char* name, SIMDSoftware::simd::Matrix44& value) override;
    void Serialize(const char* name, Color& value) override;
    void Serialize(const char* name, ColorInteger& value) override;
    void Serialize(const char* name, String8& value) override;
    void Serialize(const char* name, Angle& value) override;
    void Serialize(const char* name, Path& value) override;
    void Serialize(const char* name, DynPath& value) override;
    void Serialize(const char* name, StringID& value) override;
    void Serialize(const char* name, LocalisationId& value) override;
    void Serialize(const char* name, Platform& value) override;
    void Serialize(const char* name, ArchiveMemory& value) override;

    void SerializeEnumBegin(const char* name, int& value) override;
    void SerializeEnumVar(int value, const char* name) override;
    void SerializeEnumEnd() override;

    bool ReadArrayCount(const char* name, u32& count, u32 minElementBytes) override;
    bool WriteArrayCount(const char* name, u32 count) override;
    bool serializeScalarArray(void* data, u32 count, u32 elementSize) override;
    u32 getStreamPosition() const override;

    ArchiveMemory* m_serializer;
    int m_bDestroySerializer = 0;

protected:
    void failStream() override;
    void releaseArchive();

private:
    // Stands in for the archive until Init: reads yield zeros and fail.
    ArchiveMemory m_noArchive{true};
};

} // namespace QAN
