/*
 * Packs tagged values into one contiguous buffer and takes them out again. The add methods have
 * makeRoom open a gap, growing or compacting the buffer as needed, and then fill it. Typed takes
 * pass through takeTag and takeBytes, which advance the seek position in read-only mode and remove
 * the bytes in extract mode; next() hides that difference from multi-part reads. Failures end in
 * fail(), whose lasting flag lets a reader check once after a whole sequence.
 */
#include "core/Blob.h"

#include "core/Endian.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"

#include <bit>
#include <cstring>

namespace QAN
{

namespace
{
constexpr u32 TagBytes = 1;
constexpr u32 WordBytes = 4;
// Tag and word of a tagged u32.
constexpr u32 TaggedWordBytes = TagBytes + WordBytes;

signed char* allocateBytes(u32 size)
{
    // An empty request still asks for one byte, so that null is left to mean failure.
    return static_cast<signed char*>(Memory::mallocCategory(size ? size : 1, MemoryId::mId_Blob));
}

// Moves `at` past the five bytes written so that pieces can follow one another; the caller must
// have made the room. The value 3 tagged DataType_u32 becomes the bytes 7, 3, 0, 0, 0.
void putTaggedWord(signed char*& at, Blob::DataType tag, u32 value)
{
    at[0] = static_cast<signed char>(tag);
    Endian::storeLittle32(at + 1, value);
    at += TaggedWordBytes;
}
} // namespace

Blob::Blob(BlobMode mode, u32 bufferSize, bool safeMode)
    : m_bufferSize(bufferSize), m_mode(mode), m_bIsSafeMode(safeMode)
{
}

// The const is cast away to share the pointer fields with owned buffers; read-only mode keeps the
// bytes from being written. Null data counts as size 0, whatever size was passed.
Blob::Blob(const void* data, u32 size, bool safeMode)
    : m_buffer(const_cast<signed char*>(static_cast<const signed char*>(data))), m_pData(m_buffer),
      m_dataSize(data ? size : 0), m_bufferSize(data ? size : 0), m_mode(BLOB_READONLY),
      m_responsibleForFreeingMemory(false), m_bIsSafeMode(safeMode)
{
}

Blob::~Blob()
{
    if (m_responsibleForFreeingMemory && m_buffer)
        Memory::free(m_buffer);
}

// Returns false so that callers can fail and return in one statement. takeTag resets the other two
// flags, but m_bFailed is lowered only by clearErrors.
bool Blob::fail()
{
    m_bErrorOccured = true;
    m_bErrorRaised = true;
    m_bFailed = true;
    return false;
}

void Blob::clearErrors()
{
    m_bErrorOccured = false;
    m_bErrorRaised = false;
    m_bFailed = false;
}

u32 Blob::getBytesLeft() const
{
    if (m_mode == BLOB_READONLY)
        return m_seekPos < m_dataSize ? m_dataSize - m_seekPos : 0;
    // Extract mode removes what it takes, so everything still held is unread.
    return m_dataSize;
}

bool Blob::fits(u32 pos, u32 n) const
{
    const u32 left = getBytesLeft();
    // Subtracting avoids a wrapping sum: with 10 bytes left, pos 4 and n 0xFFFFFFFF would add up
    // to 3 and seem to fit.
    return pos <= left && n <= left - pos;
}

void Blob::setMode(BlobMode mode)
{
    // Extract mode edits the bytes in place: never those of the caller.
    if (mode == BLOB_EXTRACT_AND_WRITE_ENABLED && !m_responsibleForFreeingMemory && m_pData)
    {
        if (!reallocate(m_dataSize))
        {
            // The mode stays read-only here, so the caller's bytes remain protected when the copy
            // cannot be made.
            fail();
            return;
        }
    }
    m_mode = mode;
    m_seekPos = 0;
}

// The size must be at least m_dataSize, as the copy does not check it. The old block is released
// only after the new one is filled, so a failed allocation leaves the blob unchanged.
bool Blob::reallocate(u32 size)
{
    signed char* fresh = allocateBytes(size);
    if (!fresh)
        return false;
    if (m_dataSize)
        std::memcpy(fresh, m_pData, m_dataSize);
    if (m_responsibleForFreeingMemory && m_buffer)
        Memory::free(m_buffer);
    m_buffer = fresh;
    m_pData = fresh;
    m_bufferSize = size;
    m_responsibleForFreeingMemory = true;
    return true;
}

// A pos equal to m_dataSize appends. The last test keeps the new size within 32 bits. The gap's
// contents are unspecified until the caller fills it, and later insertions may move it.
signed char* Blob::makeRoom(u32 pos, u32 n)
{
    if (m_mode == BLOB_READONLY || pos > m_dataSize || n > 0xFFFFFFFFu - m_dataSize)
    {
        fail();
        return nullptr;
    }
    const u32 need = m_dataSize + n;
    if (!m_buffer)
    {
        // Until now the size was only a request; with 256 requested and 300 needed, 300 bytes are
        // allocated.
        m_bufferSize = need > m_bufferSize ? need : m_bufferSize;
        m_buffer = allocateBytes(m_bufferSize);
        m_pData = m_buffer;
        m_responsibleForFreeingMemory = true;
        if (!m_buffer)
        {
            fail();
            return nullptr;
        }
    }
    else
    {
        const u32 front = static_cast<u32>(m_pData - m_buffer);
        // Consumed bytes before m_pData still occupy the buffer. With 256 bytes, 200 of them
        // consumed and 50 live, adding 20 needs 70 but only 56 remain, so the live bytes move to
        // the start.
        if (need > m_bufferSize - front)
        {
            if (need <= m_bufferSize)
            {
                // Bytes consumed at the front make the room.
                std::memmove(m_buffer, m_pData, m_dataSize);
                m_pData = m_buffer;
            }
            else
            {
                // Doubling keeps repeated appends from reallocating each time, and the clamp stops
                // the product from wrapping. From 256, a need of 300 gives 512 and a need of 600
                // gives 600.
                const u32 doubled = m_bufferSize > 0x7FFFFFFFu ? 0xFFFFFFFFu : m_bufferSize * 2;
                if (!reallocate(need > doubled ? need : doubled))
                {
                    fail();
                    return nullptr;
                }
            }
        }
    }
    signed char* gap = m_pData + pos;
    // The tail may overlap its new place, hence memmove; an append moves nothing.
    std::memmove(gap + n, gap, m_dataSize - pos);
    m_dataSize = need;
    return gap;
}

bool Blob::add(u32 pos, const void* data, u32 n)
{
    // Nothing has to be inserted, so this succeeds before the mode, position or pointer is looked
    // at.
    if (n == 0)
        return true;
    if (!data)
        return fail();
    // The data must not lie inside this blob, because making room can move or free it before the
    // copy.
    signed char* gap = makeRoom(pos, n);
    if (!gap)
        return false;
    std::memcpy(gap, data, n);
    return true;
}

bool Blob::addBlobDataType(u32 pos, DataType type)
{
    const u8 tag = type;
    return add(pos, &tag, TagBytes);
}

bool Blob::addUInt32(u32 pos, u32 value)
{
    signed char* at = makeRoom(pos, TaggedWordBytes);
    if (!at)
        return false;
    putTaggedWord(at, DataType_u32, value);
    return true;
}

bool Blob::addInt32(u32 pos, s32 value)
{
    signed char* at = makeRoom(pos, TaggedWordBytes);
    if (!at)
        return false;
    putTaggedWord(at, DataType_i32, static_cast<u32>(value));
    return true;
}

bool Blob::addFloat32(u32 pos, f32 value)
{
    signed char* at = makeRoom(pos, TaggedWordBytes);
    if (!at)
        return false;
    putTaggedWord(at, DataType_f32, std::bit_cast<u32>(value));
    return true;
}

bool Blob::addBool(u32 pos, int value)
{
    signed char* at = makeRoom(pos, TaggedWordBytes);
    if (!at)
        return false;
    putTaggedWord(at, DataType_Bool, value != 0 ? 1u : 0u);
    return true;
}

bool Blob::addString8(u32 pos, const String8& text)
{
    const u32 length = text.getLen();
    // The count includes the closing zero: "ab" stores 3 and takes 1 + 5 + 3 = 9 bytes in all.
    const u32 n = length ? length + 1 : 0;
    if (n > 0xFFFFFFFFu - TagBytes - TaggedWordBytes)
        return fail();
    // The room for the whole value is made first, so a refused insertion
    // leaves no half-written value behind.
    signed char* at = makeRoom(pos, TagBytes + TaggedWordBytes + n);
    if (!at)
        return false;
    *at++ = static_cast<signed char>(DataType_String8);
    putTaggedWord(at, DataType_u32, n);
    if (n)
    {
        std::memcpy(at, text.cStr(), length);
        at[length] = 0;
    }
    return true;
}

bool Blob::addPath(u32 pos, const Path& path)
{
    // No flags word follows an empty path, and extractPath relies on that.
    if (path.isEmpty())
    {
        signed char* at = makeRoom(pos, TagBytes + TaggedWordBytes);
        if (!at)
            return false;
        *at++ = static_cast<signed char>(DataType_Path);
        putTaggedWord(at, DataType_u32, 0);
        return true;
    }
    char text[Path::BufferSize];
    // toBuffer answers the end of the text, so the difference is its length.
    const u32 length = static_cast<u32>(path.toBuffer(text) - text);
    const u32 n = length + 1;
    signed char* at = makeRoom(pos, TagBytes + TaggedWordBytes + n + TaggedWordBytes);
    if (!at)
        return false;
    *at++ = static_cast<signed char>(DataType_Path);
    putTaggedWord(at, DataType_u32, n);
    std::memcpy(at, text, n);
    at += n;
    putTaggedWord(at, DataType_u32, path.getFlags());
    return true;
}

bool Blob::takeBytes(u32 pos, u32 n, void* out)
{
    if (!fits(pos, n))
        return fail();
    if (m_mode == BLOB_READONLY)
    {
        if (out)
            std::memcpy(out, m_pData + m_seekPos + pos, n);
        // Bytes skipped by pos are passed as well: from seek position 10, pos 2 and n 4 lead to
        // 16.
        m_seekPos += pos + n;
        return true;
    }
    if (out)
        std::memcpy(out, m_pData + pos, n);
    // Taking from the front only moves the pointer, and makeRoom can reclaim that space later;
    // elsewhere the tail closes the gap.
    if (pos == 0)
        m_pData += n;
    else
        std::memmove(m_pData + pos, m_pData + pos + n, m_dataSize - pos - n);
    m_dataSize -= n;
    return true;
}

signed char* Blob::extract(u32 pos, u32 n)
{
    if (n == 0)
        return nullptr;
    if (!fits(pos, n))
    {
        fail();
        return nullptr;
    }
    if (m_mode == BLOB_READONLY)
    {
        signed char* at = m_pData + m_seekPos + pos;
        m_seekPos += pos + n;
        return at;
    }
    // The bytes need a block of their own, since later changes to the blob may overwrite their old
    // place.
    signed char* copy = allocateBytes(n);
    if (!copy)
    {
        fail();
        return nullptr;
    }
    takeBytes(pos, n, copy);
    return copy;
}

void Blob::freeExtracted(signed char* bytes)
{
    Memory::free(bytes);
}

Blob::DataType Blob::extractBlobDataType(u32 pos)
{
    const u32 left = getBytesLeft();
    // A tag must have at least one byte behind it. This refusal sets no error flag by itself.
    if (pos >= left || left - pos <= TagBytes)
        return DataType_Unknown;
    u8 tag = 0;
    takeBytes(pos, TagBytes, &tag);
    return static_cast<DataType>(tag);
}

bool Blob::takeTag(u32 pos, DataType expected, u32 valueBytes)
{
    // Tag and value are bounded together, so a truncated number is refused before its tag is
    // consumed.
    if (!fits(pos, TagBytes + valueBytes))
        return fail();
    m_bErrorRaised = false;
    const DataType tag = extractBlobDataType(pos);
    if (m_bIsSafeMode)
    {
        // The tag has already been taken, so after a mismatch the next read starts at the value's
        // bytes. Without safe mode, a differing tag is accepted.
        if (tag != expected)
            return fail();
        m_bErrorOccured = false;
        m_bErrorRaised = true;
    }
    return true;
}

bool Blob::takeWord(u32 pos, DataType expected, u32& out)
{
    u8 bytes[WordBytes];
    // Once the tag is taken, the word is at offset 0 from the advanced seek position, or at the
    // same pos where removal closed the gap.
    if (!takeTag(pos, expected, WordBytes) || !takeBytes(next(pos), WordBytes, bytes))
        return false;
    out = Endian::loadLittle32(bytes);
    return true;
}

s32 Blob::extractInt32(u32 pos)
{
    u32 word = 0;
    // A stored 0 and a failure look alike here; hasFailed() tells them apart.
    return takeWord(pos, DataType_i32, word) ? static_cast<s32>(word) : 0;
}

u32 Blob::extractUint32(u32 pos)
{
    u32 word = 0;
    return takeWord(pos, DataType_u32, word) ? word : 0;
}

f32 Blob::extractFloat32(u32 pos)
{
    u32 word = 0;
    return takeWord(pos, DataType_f32, word) ? std::bit_cast<f32>(word) : 0.0f;
}

bool Blob::extractBool(u32 pos)
{
    u32 word = 0;
    return takeWord(pos, DataType_Bool, word) && word != 0;
}

bool Blob::takeText(u32 pos, DataType expected, String8& text, u32& stored)
{
    stored = 0;
    // This first bound covers the tag and the five-byte length; the text needs its own check once
    // its length is known.
    if (!takeTag(pos, expected, TaggedWordBytes) || !takeWord(next(pos), DataType_u32, stored))
        return false;
    if (stored == 0)
        return true;
    // The stored length is outside data: it is bounded by what is left.
    const u32 at = next(pos);
    if (!fits(at, stored))
        return fail();
    // Offsets count from the seek position in read-only mode, so it is added before forming a
    // direct pointer.
    const char* bytes = reinterpret_cast<const char*>(m_pData + (m_mode == BLOB_READONLY ? m_seekPos : 0) + at);
    text = String8(bytes, static_cast<u32>(strnlen(bytes, stored)));
    // The text is read before this take, which in extract mode may move later data over it.
    takeBytes(at, stored, nullptr);
    return true;
}

void Blob::extractString8(String8& out, u32 pos)
{
    String8 value;
    u32 n = 0;
    if (!takeText(pos, DataType_String8, value, n))
        return;
    if (n == 0)
        out.clear();
    else
        out = value;
}

void Blob::extractPath(Path& out, u32 pos)
{
    String8 text;
    u32 n = 0;
    if (!takeText(pos, DataType_Path, text, n))
        return;
    // Reading flags here would consume the start of the next value.
    if (n == 0)
    {
        out.clear();
        return;
    }
    u32 flags = 0;
    // The text is already consumed if this fails, but `out` is still untouched.
    if (!takeWord(next(pos), DataType_u32, flags))
        return;
    // The stored flags steer the normalisation (kept case and slashes); the
    // word itself comes back as stored, since the stored text alone no longer
    // shows that the original was cut or climbed above its root.
    out.fromString8(text, flags);
    out.restoreFlags(flags);
}

} // namespace QAN
