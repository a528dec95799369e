#pragma once

#include "core/Types.h"
#include "core/archive/ArchiveSerialize.h"

#include <type_traits>

namespace QAN
{

class ArchiveLinker;

// Growable byte buffer through which binary formats are read and written.
// One serialize call per value works in both directions: the archive's
// direction decides whether the caller's value is stored or loaded, so a
// reader and a writer share one routine per format. Values lie back to back,
// big-endian, with no tags, padding or alignment; each one is assembled byte
// by byte so the host's own byte order never leaks into the data.
//
// Reads are bounded: a read that does not fit in the bytes left sets the
// sticky error, yields zeros and moves nothing. Once in error every further
// read yields zeros, so a parser fed damaged data runs to its end on
// harmless values and its owner tests hasError() once. Counts and lengths
// that size an allocation go through serializeCount first.
class ArchiveMemory
{
public:
    // Largest archive: sizes and positions are 32-bit signed on the formats'
    // original machine, and nested archives store their size as a u32.
    static constexpr u32 MaxSize = 0x7FFFFFFFu;
    // A nested archive is at least its u32 size word.
    static constexpr u32 ArchiveMinBytes = 4;

    // Empty archive in the given direction.
    explicit ArchiveMemory(bool isReading = false);
    // Reserves `capacity` bytes, then sets size and direction; the bytes up to
    // `size` are zero until the caller fills them (getData()).
    ArchiveMemory(u32 capacity, u32 size, bool isReading);
    // Reading archive over its own copy of `size` bytes.
    ArchiveMemory(const void* data, u32 size);
    // Copies direction, position, size, capacity and bytes; never the linker
    // (its ids belong to one pass over the source) nor the error state.
    ArchiveMemory(const ArchiveMemory& other);
    ArchiveMemory& operator=(const ArchiveMemory& other);
    ~ArchiveMemory();

    // reserve(capacity), then size (at most the capacity) and direction.
    void init(u32 capacity, u32 size, bool isReading);
    // Capacity becomes exactly n, keeping the valid bytes that fit; 0 frees the
    // buffer. Size and position are cut to n when it is smaller.
    void reserve(u32 n);
    // Frees the buffer; position, size, capacity and the error become 0
    // (direction and linker stay).
    void clear();
    // Position 0, direction reading, error cleared: a new pass over the data.
    void rewindForReading();
    // Position and size 0, error cleared; the direction is the caller's to set.
    void rewindForWriting();

    bool isReading() const { return m_isReading; }
    void setReading(bool isReading) { m_isReading = isReading; }
    u8* getData() { return m_pData; }
    const u8* getData() const { return m_pData; }
    u32 getSize() const { return m_iSize; }
    u32 getCapacity() const { return m_iCapacity; }
    u32 getSeekPos() const { return m_iSeekPos; }
    // Bytes between the position and the end of the valid data.
    u32 getBytesLeft() const { return m_iSize - m_iSeekPos; }
    // Moves the position inside the valid data (a writer patching a size word
    // it wrote earlier); a position past the size sets the error.
    bool seek(u32 pos);

    // Sticky failure of this pass: a read past the data, a hostile count or
    // size, or a write that could not grow the buffer.
    bool hasError() const { return m_hasError; }

    // Typed values by the archive's direction. bool and the byte types take 1
    // byte, the 16-bit types 2, int, long and the 32-bit types 4, the 64-bit
    // types (long long) 8; floats are their IEEE bit patterns. A long that
    // does not fit 32 bits fails the archive when written (nothing stored).
    void serialize(bool& value);
    void serialize(char& value);
    void serialize(s8& value);
    void serialize(u8& value);
    void serialize(s16& value);
    void serialize(u16& value);
    void serialize(int& value);
    void serialize(unsigned int& value);
    void serialize(long& value);
    void serialize(unsigned long& value);
    void serialize(long long& value);
    void serialize(unsigned long long& value);
    void serialize(float& value);
    void serialize(double& value);
    // Enumerations travel as s32 whatever their underlying type.
    template <typename E>
        requires std::is_enum_v<E>
    void serialize(E& value)
    {
        s32 v = static_cast<s32>(value);
        serialize(v);
        if (m_isReading)
            value = static_cast<E>(v);
    }
    // Any 2- or 8-byte arithmetic value, by its size.
    template <typename T>
        requires(std::is_arithmetic_v<T> && (sizeof(T) == 2 || sizeof(T) == 8))
    void serializeInternal(T& value)
    {
        serialize(value);
    }

    // Nested archive, called on the inner archive with the outer one: the
    // inner archive takes the outer's direction. Written as a u32 size and the
    // inner bytes; reading replaces the inner buffer (and drops its linker)
    // with a copy of those bytes, position 0, capacity = size. A size larger
    // than the outer's bytes left fails the outer and leaves the inner empty.
    void serialize(ArchiveMemory& outer);

    // Raw block of n bytes, no length. A read that does not fit zero-fills
    // `data` and sets the error.
    void serializeBuffer(void* data, u32 n);
    void serializeBlock8(u8* data, u32 n);

    // Element count of a container (u32). Reading checks that `count`
    // elements of at least `minElementBytes` bytes each fit in the bytes left
    // before the caller allocates anything: false (count 0, error set) when
    // they cannot. Writing always answers true unless the archive is in error.
    bool serializeCount(u32& count, u32 minElementBytes);

    // Pointer links between objects of one archive. serializeLink(this) for
    // an object others point to, serializePtr(p) for each pointer to it. Ids
    // are small numbers given per pass (0 is null); a reader must meet an
    // object's link before any pointer to it, else the pointer reads as null.
    // Creates (or re-arms) the link table in the archive's current direction.
    void createLinker();
    ArchiveLinker* getLinker() const { return m_Linker; }
    void serializePtr(void*& pointer);
    void serializeLink(void* address);

private:
    // Moves the n low bytes of `bits` (n is 1 to 8), most significant first.
    void transfer(u64& bits, u32 n);
    void serializeInternalWrite(const u8* bytes, u32 n);
    bool serializeInternalRead(u8* bytes, u32 n);
    void fail(const char* what);
    bool ensureLinker();
    void copyFrom(const ArchiveMemory& other);
    void release();

    u8* m_pData = nullptr;
    bool m_isReading = false;
    ArchiveLinker* m_Linker = nullptr;
    u32 m_iSeekPos = 0;
    u32 m_iSize = 0;
    u32 m_iCapacity = 0;
    bool m_hasError = false;
};

} // namespace QAN
