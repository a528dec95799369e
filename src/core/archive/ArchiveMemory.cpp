/*
 * Moves values between the caller and an owned byte buffer, in the direction the archive is set
 * to. Typed calls pass through transfer, raw blocks through serializeBuffer, and both end in
 * serializeInternalRead or serializeInternalWrite, which check bounds and advance the position.
 * The position never exceeds the size, nor the size the capacity; the bounds checks rely on this.
 * The first failure sets an error that stops later transfers until a rewind, clear or similar
 * reset. Pointer links use a table made on first need.
 */
#include "core/archive/ArchiveMemory.h"

#include "core/Log.h"
#include "core/archive/ArchiveLinker.h"
#include "core/memory/Memory.h"

#include <bit>
#include <cstring>
#include <new>

namespace QAN
{

namespace
{
u8* allocateBytes(u32 n)
{
    return static_cast<u8*>(Memory::mallocCategory(n, MemoryId::mId_Archive));
}
} // namespace

ArchiveMemory::ArchiveMemory(bool isReading)
    : m_isReading(isReading)
{
}

ArchiveMemory::ArchiveMemory(u32 capacity, u32 size, bool isReading)
{
    init(capacity, size, isReading);
}

ArchiveMemory::ArchiveMemory(const void* data, u32 size)
    : m_isReading(true)
{
    // Zero bytes give an empty reading archive without an error, even when data is null.
    if (size == 0)
        return;
    if (!data || size > MaxSize)
    {
        fail("archive built over a null or oversized block");
        return;
    }
    reserve(size);
    if (m_iCapacity != size)
        return; // reserve reported the failed allocation
    std::memcpy(m_pData, data, size);
    m_iSize = size;
}

ArchiveMemory::ArchiveMemory(const ArchiveMemory& other)
{
    copyFrom(other);
}

ArchiveMemory& ArchiveMemory::operator=(const ArchiveMemory& other)
{
    if (this != &other)
    {
        release();
        copyFrom(other);
    }
    return *this;
}

ArchiveMemory::~ArchiveMemory()
{
    release();
}

// Overwrites the buffer fields without freeing them, so the archive must be empty: newly
// constructed, or just released as in operator=.
void ArchiveMemory::copyFrom(const ArchiveMemory& other)
{
    m_isReading = other.m_isReading;
    m_hasError = false;
    if (other.m_pData && other.m_iCapacity > 0)
    {
        m_pData = allocateBytes(other.m_iCapacity);
        if (!m_pData)
        {
            fail("archive copy could not allocate its buffer");
            return;
        }
        std::memcpy(m_pData, other.m_pData, other.m_iCapacity);
        m_iCapacity = other.m_iCapacity;
        m_iSize = other.m_iSize;
        m_iSeekPos = other.m_iSeekPos;
    }
}

// Leaves the direction and the error flag alone; callers that need them changed do so themselves.
void ArchiveMemory::release()
{
    if (m_Linker)
    {
        deleteCategory(m_Linker);
        m_Linker = nullptr;
    }
    Memory::free(m_pData);
    m_pData = nullptr;
    m_iSeekPos = m_iSize = m_iCapacity = 0;
}

void ArchiveMemory::init(u32 capacity, u32 size, bool isReading)
{
    reserve(capacity);
    // Taken after reserve, which may have cut the size. Bytes kept from before stay as they are
    // and only the added tail is zeroed: growing from 4 to 10 clears bytes 4 to 9.
    const u32 oldSize = m_iSize;
    m_iSize = size <= m_iCapacity ? size : m_iCapacity;
    if (m_iSize > oldSize)
        std::memset(m_pData + oldSize, 0, m_iSize - oldSize);
    if (m_iSeekPos > m_iSize)
        m_iSeekPos = m_iSize;
    m_isReading = isReading;
}

void ArchiveMemory::reserve(u32 n)
{
    if (n == 0)
    {
        Memory::free(m_pData);
        m_pData = nullptr;
        m_iSeekPos = m_iSize = m_iCapacity = 0;
        return;
    }
    if (n > MaxSize)
    {
        fail("archive capacity above the largest archive");
        return;
    }
    // The new block is filled before the old one is freed, so a failed allocation leaves the data
    // intact. Success moves the buffer, so pointers from getData() must be fetched again.
    u8* data = allocateBytes(n);
    if (!data)
    {
        fail("archive could not allocate its buffer");
        return;
    }
    // A smaller capacity keeps only the bytes that still fit (copying the
    // whole old size would overrun the new block).
    const u32 keep = m_iSize <= n ? m_iSize : n;
    if (keep > 0)
        std::memcpy(data, m_pData, keep);
    Memory::free(m_pData);
    m_pData = data;
    m_iCapacity = n;
    m_iSize = keep;
    if (m_iSeekPos > keep)
        m_iSeekPos = keep;
}

void ArchiveMemory::clear()
{
    Memory::free(m_pData);
    m_pData = nullptr;
    m_iSeekPos = m_iSize = m_iCapacity = 0;
    m_hasError = false;
}

void ArchiveMemory::rewindForReading()
{
    m_iSeekPos = 0;
    m_isReading = true;
    m_hasError = false;
}

void ArchiveMemory::rewindForWriting()
{
    m_iSeekPos = 0;
    // The buffer and its capacity stay, so the next pass can reuse them.
    m_iSize = 0;
    m_hasError = false;
}

bool ArchiveMemory::seek(u32 pos)
{
    // A position equal to the size is allowed: it is where appending continues. A refused seek
    // leaves the position where it was.
    if (pos > m_iSize)
    {
        fail("archive seek past its data");
        return false;
    }
    m_iSeekPos = pos;
    return true;
}

void ArchiveMemory::fail(const char* what)
{
    // One line per failed pass: a damaged file reports itself once, and the
    // values read after it are zeros that the owner discards.
    if (!m_hasError)
        QAN_LOG_ERROR("ArchiveMemory: %s (position %u, size %u)", what, m_iSeekPos, m_iSize);
    m_hasError = true;
}

void ArchiveMemory::serializeInternalWrite(const u8* bytes, u32 n)
{
    if (m_hasError || n == 0)
        return;
    // Counting from the size gives an upper bound, since the position is never beyond it. The sum
    // is 64-bit so that it cannot wrap before the limit test.
    const u64 needed = static_cast<u64>(m_iSize) + n;
    if (needed > MaxSize)
    {
        fail("write beyond the largest archive");
        return;
    }
    if (m_iCapacity < needed)
    {
        // Doubling the needed size keeps appends amortised constant.
        const u64 doubled = needed * 2;
        // With 10 bytes held and 4 to add, 14 are needed and 28 reserved. The error was clear on
        // entry, so if it is set afterwards reserve has failed.
        reserve(static_cast<u32>(doubled <= MaxSize ? doubled : MaxSize));
        if (m_hasError)
            return;
    }
    std::memcpy(m_pData + m_iSeekPos, bytes, n);
    m_iSeekPos += n;
    // Overwriting earlier bytes after a seek leaves the size alone; only writing past the end
    // extends it.
    if (m_iSeekPos > m_iSize)
        m_iSize = m_iSeekPos;
}

bool ArchiveMemory::serializeInternalRead(u8* bytes, u32 n)
{
    // Comparing with the bytes left avoids the overflow that position + n could have, and the
    // subtraction cannot wrap while the position is within the size.
    if (m_hasError || n > m_iSize - m_iSeekPos)
    {
        // The caller's bytes are cleared even when the error is an old one, so transfer always
        // assembles zero after a failure.
        std::memset(bytes, 0, n);
        fail("read past the end of the data");
        return false;
    }
    if (n > 0)
        std::memcpy(bytes, m_pData + m_iSeekPos, n);
    m_iSeekPos += n;
    return true;
}

void ArchiveMemory::transfer(u64& bits, u32 n)
{
    u8 bytes[8];
    if (m_isReading)
    {
        serializeInternalRead(bytes, n);
        // Bytes 12 34 give 0x12 and then 0x1234.
        u64 v = 0;
        for (u32 i = 0; i < n; ++i)
            v = (v << 8) | bytes[i];
        bits = v;
    }
    else
    {
        // The highest of the n bytes goes first: for 0x1234 with n = 2 the shifts are 8 and 0,
        // giving 12 34.
        for (u32 i = 0; i < n; ++i)
            bytes[i] = static_cast<u8>(bits >> (8 * (n - 1 - i)));
        serializeInternalWrite(bytes, n);
    }
}

// Each typed form widens to the bit pattern, moves its size in bytes, and
// narrows back when reading; signed values narrow by two's complement.
#define QAN_ARCHIVE_INTEGER(Type, Size)              \
    void ArchiveMemory::serialize(Type& value)       \
    {                                                \
        u64 bits = static_cast<u64>(value);          \
        transfer(bits, Size);                        \
        if (m_isReading)                             \
            value = static_cast<Type>(bits);         \
    }

// For an s16 of -2, widening extends the sign and transfer sends the low bytes FF FE. Reading
// yields 0xFFFE, which narrows back to -2.
QAN_ARCHIVE_INTEGER(char, 1)
QAN_ARCHIVE_INTEGER(s8, 1)
QAN_ARCHIVE_INTEGER(u8, 1)
QAN_ARCHIVE_INTEGER(s16, 2)
QAN_ARCHIVE_INTEGER(u16, 2)
QAN_ARCHIVE_INTEGER(int, 4)
QAN_ARCHIVE_INTEGER(unsigned int, 4)
QAN_ARCHIVE_INTEGER(long long, 8)
QAN_ARCHIVE_INTEGER(unsigned long long, 8)

#undef QAN_ARCHIVE_INTEGER

// long was 32 bits where the data formats were defined: 4 bytes, and a value
// that needs more cannot be written.
void ArchiveMemory::serialize(long& value)
{
    // Checked only when writing, because a reader's old value is about to be replaced. The archive
    // fails before any byte is stored.
    if (!m_isReading && (value < INT32_MIN || value > INT32_MAX))
        return fail("long value does not fit 32 bits");
    s32 narrow = static_cast<s32>(value);
    serialize(narrow);
    if (m_isReading)
        value = narrow;
}

void ArchiveMemory::serialize(unsigned long& value)
{
    if (!m_isReading && value > UINT32_MAX)
        return fail("unsigned long value does not fit 32 bits");
    u32 narrow = static_cast<u32>(value);
    serialize(narrow);
    if (m_isReading)
        value = narrow;
}

void ArchiveMemory::serialize(bool& value)
{
    u64 bits = value ? 1 : 0;
    transfer(bits, 1);
    // Any nonzero byte reads as true, not just 1.
    if (m_isReading)
        value = bits != 0;
}

void ArchiveMemory::serialize(float& value)
{
    // Going through u32 copies the bits without numeric conversion: 1.0f travels as 3F 80 00 00.
    u64 bits = std::bit_cast<u32>(value);
    transfer(bits, 4);
    if (m_isReading)
        value = std::bit_cast<float>(static_cast<u32>(bits));
}

void ArchiveMemory::serialize(double& value)
{
    u64 bits = std::bit_cast<u64>(value);
    transfer(bits, 8);
    if (m_isReading)
        value = std::bit_cast<double>(bits);
}

void ArchiveMemory::serializeBuffer(void* data, u32 n)
{
    // An empty block returns before data is used, so it may be null here.
    if (n == 0)
        return;
    if (m_isReading)
        serializeInternalRead(static_cast<u8*>(data), n);
    else
        serializeInternalWrite(static_cast<const u8*>(data), n);
}

void ArchiveMemory::serializeBlock8(u8* data, u32 n)
{
    serializeBuffer(data, n);
}

bool ArchiveMemory::serializeCount(u32& count, u32 minElementBytes)
{
    // A reader's incoming count is ignored; it is output only.
    u32 value = m_isReading ? 0 : count;
    serialize(value);
    if (!m_isReading)
        return !m_hasError;
    if (m_hasError)
    {
        count = 0;
        return false;
    }
    // The product is 64-bit because 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits and
    // pass. The count word is already consumed, so only the bytes after it are compared. A
    // minElementBytes of 0 would let any count through.
    if (static_cast<u64>(value) * minElementBytes > getBytesLeft())
    {
        count = 0;
        fail("element count larger than the data left");
        return false;
    }
    count = value;
    return true;
}

void ArchiveMemory::serialize(ArchiveMemory& outer)
{
    if (&outer == this)
    {
        // Copying an archive into itself would read from a buffer that the
        // write is reallocating.
        fail("archive nested into itself");
        return;
    }
    m_isReading = outer.m_isReading;
    if (!m_isReading)
    {
        u32 size = m_iSize;
        outer.serialize(size);
        // The whole valid data is written, wherever the inner position stands. Three inner bytes
        // take seven in the outer archive: 00 00 00 03 and the bytes themselves.
        outer.serializeInternalWrite(m_pData, m_iSize);
        return;
    }

    u32 size = 0;
    outer.serialize(size);
    // The inner archive's old contents go whatever the outcome, so a failed
    // read never leaves stale bytes that look like data.
    release();
    m_hasError = false;
    if (outer.m_hasError)
    {
        // Set directly rather than through fail(), since the outer archive has already reported
        // the problem.
        m_hasError = true;
        return;
    }
    // Must come before the allocation, so that a damaged size cannot request more memory than the
    // outer data could fill.
    if (size > outer.getBytesLeft())
    {
        outer.fail("nested archive larger than the data left");
        m_hasError = true;
        return;
    }
    if (size == 0)
        return;
    m_pData = allocateBytes(size);
    if (!m_pData)
    {
        outer.fail("nested archive could not allocate its buffer");
        m_hasError = true;
        return;
    }
    // release() has already put the position at 0, so the inner archive is ready to be read from
    // its start.
    m_iCapacity = size;
    m_iSize = size;
    outer.serializeInternalRead(m_pData, size);
}

bool ArchiveMemory::ensureLinker()
{
    // Only a change of direction re-arms an existing table. A second pass in the same direction
    // keeps its ids unless createLinker() is called first.
    if (!m_Linker || m_Linker->isReading() != m_isReading)
        createLinker();
    return m_Linker != nullptr;
}

void ArchiveMemory::createLinker()
{
    // A second call re-arms the table for the current direction instead of
    // leaking the previous one: the usual copy pattern writes, rewinds and
    // reads the same archive, each pass with its own ids.
    if (m_Linker)
    {
        m_Linker->reset(m_isReading);
        return;
    }
    // The table keeps a pointer to this archive and sends its ids through it; release() deletes
    // the table.
    m_Linker = new (MemoryId::mId_Archive) ArchiveLinker(this);
    if (!m_Linker)
        fail("archive could not allocate its link table");
}

void ArchiveMemory::serializeLink(void* address)
{
    if (!ensureLinker())
        return;
    m_Linker->serialize(address);
}

void ArchiveMemory::serializePtr(void*& pointer)
{
    if (!ensureLinker())
    {
        if (m_isReading)
            pointer = nullptr;
        return;
    }
    if (m_isReading)
    {
        u32 id = 0;
        serialize(id);
        // An id of 0, or one whose object has not been read yet, has no entry and gives null.
        pointer = m_hasError ? nullptr : m_Linker->getLink(id);
    }
    else
    {
        // A pointer may be written before its object's link; the id given here is reused when
        // serializeLink meets the same address.
        u32 id = m_Linker->getId(pointer);
        serialize(id);
    }
}

} // namespace QAN
