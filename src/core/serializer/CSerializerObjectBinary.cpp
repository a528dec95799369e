/*
 * Moves object fields to and from a big-endian byte stream held in an ArchiveMemory, with the same
 * calls serving both directions. Init attaches an archive, takes the direction from it and
 * transfers the data version first. After that, values follow one another in call order without
 * their names, so reader and writer must make matching calls in the same order. Plain scalars go
 * through transferValue, strings and scalar arrays move as blocks, and several types serialize
 * themselves into the archive. The Serialize calls return nothing, so callers learn of a failure
 * through hasError.
 */
#include "core/serializer/CSerializerObjectBinary.h"

#include "core/Color.h"
#include "core/ColorInteger.h"
#include "core/Log.h"
#include "core/file/DynPath.h"
#include "core/file/Path.h"
#include "core/math/MathTools.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/misc/Platform.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/LocalisationId.h"
#include "core/strings/String8.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace QAN
{

// Copies by writing one object into a memory archive and reading those bytes into the other, so
// only what Serialize transfers is carried over. A failed write returns before the target is
// touched; a failed read can leave it partly filled.
bool CSerializerObjectBinary::copyObject(IRTTIObject& from, IRTTIObject& to)
{
    ArchiveMemory archive;
    {
        CSerializerObjectBinary writer;
        // The 0 keeps ownership here: the archive is a local, and with 1 the writer's destructor
        // would pass it to deleteCategory.
        writer.Init(&archive, 0);
        from.Serialize(&writer, Flags_ArchiveCopy);
        if (writer.hasError())
            return false;
    }
    ArchiveMemory reading(archive.getData(), archive.getSize());
    CSerializerObjectBinary reader;
    reader.Init(&reading, 0);
    to.Serialize(&reader, Flags_Template);
    return !reader.hasError();
}

// Starting on m_noArchive gives the methods an archive to dereference before Init has been called,
// so they need no null checks.
CSerializerObjectBinary::CSerializerObjectBinary() : m_serializer(&m_noArchive)
{
    m_stream = m_serializer;
    m_properties = Property_PointerPresence | Property_Binary;
    m_read = 1;
}

CSerializerObjectBinary::~CSerializerObjectBinary()
{
    releaseArchive();
}

// Can be called repeatedly: the pointer goes back to m_noArchive and the destroy flag is cleared,
// so a later Init or the destructor cannot free the same archive twice. m_stream mirrors
// m_serializer and has to change with it.
void CSerializerObjectBinary::releaseArchive()
{
    if (m_bDestroySerializer && m_serializer != &m_noArchive)
        deleteCategory(m_serializer);
    m_serializer = &m_noArchive;
    m_stream = m_serializer;
    m_bDestroySerializer = 0;
}

// A nonzero destroy hands the archive to this object, which deletes it on the next Init or on
// destruction. A null archive leaves the stream on m_noArchive, in reading mode and failed.
void CSerializerObjectBinary::Init(ArchiveMemory* archive, int destroy, char* /*block*/, u32 /*blockSize*/)
{
    releaseArchive();
    reset();
    if (!archive)
    {
        m_read = 1;
        fail("stream started without an archive");
        return;
    }
    m_serializer = archive;
    m_stream = archive;
    m_bDestroySerializer = destroy;
    // Some methods branch on m_read and others ask the archive, so the two must agree.
    m_read = archive->isReading() ? 1 : 0;
    // Comes after the direction is set, because the same call writes the version or reads it over
    // m_engineDataVersion.
    Serialize("dataVersion", m_engineDataVersion);
}

// Lets data that was just written be read back through the same stream. Error, depth and budget
// start afresh, and the version is read again because it precedes the fields; skipping it would
// shift every later read.
void CSerializerObjectBinary::rewindForReading()
{
    m_serializer->rewindForReading();
    m_read = 1;
    m_hasError = false;
    m_depth = 0;
    m_unbackedBudget = UnbackedElementBudget;
    Serialize("dataVersion", m_engineDataVersion);
}

void CSerializerObjectBinary::failStream()
{
    // A seek past the data is how an archive is failed from outside; from
    // then on its reads yield zeros and its writes are dropped.
    if (!m_serializer->hasError())
        m_serializer->seek(m_serializer->getSize() + 1);
}

bool CSerializerObjectBinary::OpenElement(const char* /*name*/, u32 /*index*/)
{
    return enterGroup();
}

void CSerializerObjectBinary::CloseGroup()
{
    leaveGroup();
}

// ---------------------------------------------------------------- values

namespace
{
// Reads one big-endian value straight out of the archive's bytes when it is
// there, which keeps the per-field cost of reading cooked data low; anything
// else (writing, the end of the data, an error) goes through the archive's
// own checked transfer.
template <typename T>
inline void transferValue(ArchiveMemory& archive, T& value)
{
    if (archive.isReading() && !archive.hasError() && archive.getBytesLeft() >= sizeof(T))
    {
        const u32 at = archive.getSeekPos();
        const u8* p = archive.getData() + at;
        // Shifting in the most significant byte first gives the same result on any host: bytes 00
        // 00 01 02 become 0x0102, or 258. The cast then restores the sign, so FF FE read as a
        // short is -2.
        u64 bits = 0;
        for (u32 i = 0; i < sizeof(T); ++i)
            bits = (bits << 8) | p[i];
        if constexpr (std::is_same_v<T, float>)
            value = std::bit_cast<float>(static_cast<u32>(bits));
        else if constexpr (std::is_same_v<T, bool>)
            value = bits != 0;
        else
            value = static_cast<T>(bits);
        // The bytes were read through a pointer, which does not move the archive's position, so it
        // is advanced by hand.
        archive.seek(at + sizeof(T));
        return;
    }
    archive.serialize(value);
}
} // namespace

void CSerializerObjectBinary::Serialize(const char*, unsigned long& value)
{
    // unsigned long was 32 bits where the formats were made: 4 bytes.
    if (!isReading() && value > UINT32_MAX)
        return fail("unsigned long value does not fit 32 bits");
    // Going through a u32 keeps the stored size the same where unsigned long has 8 bytes; on
    // reading, the value is widened back.
    u32 narrow = static_cast<u32>(value);
    transferValue(*m_serializer, narrow);
    if (isReading())
        value = narrow;
}
void CSerializerObjectBinary::Serialize(const char*, char& value) { transferValue(*m_serializer, value); }
void CSerializerObjectBinary::Serialize(const char*, unsigned char& value) { transferValue(*m_serializer, value); }
void CSerializerObjectBinary::Serialize(const char*, short& value) { transferValue(*m_serializer, value); }
void CSerializerObjectBinary::Serialize(const char*, int& value) { transferValue(*m_serializer, value); }
void CSerializerObjectBinary::Serialize(const char*, unsigned short& value) { transferValue(*m_serializer, value); }
void CSerializerObjectBinary::Serialize(const char*, unsigned int& value) { transferValue(*m_serializer, value); }
void CSerializerObjectBinary::Serialize(const char*, long long& value) { transferValue(*m_serializer, value); }
void CSerializerObjectBinary::Serialize(const char*, float& value) { transferValue(*m_serializer, value); }
void CSerializerObjectBinary::Serialize(const char*, unsigned long long& value) { transferValue(*m_serializer, value); }
void CSerializerObjectBinary::Serialize(const char*, bool& value) { transferValue(*m_serializer, value); }

void CSerializerObjectBinary::Serialize(const char*, Vec2d& value)
{
    transferValue(*m_serializer, value.m_x);
    transferValue(*m_serializer, value.m_y);
}

void CSerializerObjectBinary::Serialize(const char*, Vec3d& value)
{
    transferValue(*m_serializer, value.m_x);
    transferValue(*m_serializer, value.m_y);
    transferValue(*m_serializer, value.m_z);
}

void CSerializerObjectBinary::Serialize(const char*, SIMDSoftware::simd::Matrix44& value)
{
    value.serialize(*m_serializer);
}

void CSerializerObjectBinary::Serialize(const char*, Color& value)
{
    value.serialize(*m_serializer);
}

void CSerializerObjectBinary::Serialize(const char*, ColorInteger& value)
{
    value.serialize(*m_serializer);
}

// Stored as a u32 length followed by that many bytes, with no terminator.
void CSerializerObjectBinary::Serialize(const char*, String8& value)
{
    ArchiveMemory& archive = *m_serializer;
    if (!m_read)
    {
        u32 length = value.getLen();
        archive.serialize(length);
        archive.serializeBuffer(const_cast<char*>(value.cStr()), length);
        return;
    }
    u32 length = 0;
    // The 1 is the least number of bytes a character takes in the stream. If the count is refused,
    // the string keeps its old value.
    if (!archive.serializeCount(length, 1))
        return;
    if (length == 0)
    {
        value.clear();
        return;
    }
    // Copied once, straight from the archive's bytes into the string.
    const u32 at = archive.getSeekPos();
    value.setText(reinterpret_cast<const char*>(archive.getData() + at), length);
    // A length that differs from the one requested shows that setText did not store the whole
    // text.
    if (value.getLen() != length)
    {
        fail("no memory for a string");
        return;
    }
    archive.seek(at + length);
}

void CSerializerObjectBinary::Serialize(const char*, Angle& value)
{
    m_serializer->serialize(value.m_value);
}

void CSerializerObjectBinary::Serialize(const char*, Path& value)
{
    value.serialize(*m_serializer);
}

void CSerializerObjectBinary::Serialize(const char*, DynPath& value)
{
    Path path;
    if (!m_read)
        path = value.get();
    path.serialize(*m_serializer);
    // Set only after a good read, so a failed one leaves the previous path in place.
    if (m_read && !hasError())
        value.set(path);
}

void CSerializerObjectBinary::Serialize(const char*, StringID& value)
{
    transferValue(*m_serializer, value.m_id);
}

void CSerializerObjectBinary::Serialize(const char* name, LocalisationId& value)
{
    Serialize(name, value.value);
}

void CSerializerObjectBinary::Serialize(const char*, Platform& value)
{
    u32 id = static_cast<u32>(value.getId());
    m_serializer->serialize(id);
    if (m_read)
        value = Platform(static_cast<Platform::Id>(id));
}

void CSerializerObjectBinary::Serialize(const char*, ArchiveMemory& value)
{
    value.serialize(*m_serializer);
}

// An enum is stored as its plain int. The names passed to SerializeEnumVar are not needed, which
// is why that method and SerializeEnumEnd are empty.
void CSerializerObjectBinary::SerializeEnumBegin(const char*, int& value)
{
    transferValue(*m_serializer, value);
}

void CSerializerObjectBinary::SerializeEnumVar(int, const char*)
{
}

void CSerializerObjectBinary::SerializeEnumEnd()
{
}

// ---------------------------------------------------------------- containers

bool CSerializerObjectBinary::ReadArrayCount(const char*, u32& count, u32 minElementBytes)
{
    ArchiveMemory& archive = *m_serializer;
    // With a known minimum size per element, the archive can check the count against its remaining
    // data itself.
    if (minElementBytes > 0)
        return archive.serializeCount(count, minElementBytes);
    u32 value = 0;
    archive.serialize(value);
    count = 0;
    if (hasError())
        return false;
    // Elements that may take no bytes cannot be bounded by the data alone, so the budget is added
    // as an allowance. With 10 bytes left and a budget of 100, a count of 110 passes and 111
    // fails. The u64 sum cannot wrap.
    if (static_cast<u64>(value) > static_cast<u64>(archive.getBytesLeft()) + m_unbackedBudget)
    {
        fail("element count larger than the data left");
        return false;
    }
    count = value;
    return true;
}

bool CSerializerObjectBinary::WriteArrayCount(const char*, u32 count)
{
    m_serializer->serialize(count);
    return !hasError();
}

namespace
{
// Reverses each element's bytes in place: the stream is big-endian.
void swapElements(u8* bytes, u32 count, u32 elementSize)
{
    if constexpr (std::endian::native == std::endian::big)
        return;
    for (u32 i = 0; i < count; ++i, bytes += elementSize)
    {
        // memcpy is used because the bytes need not be aligned for the element type. Single bytes
        // have no order to reverse and fall through to default.
        switch (elementSize)
        {
        case 2:
        {
            u16 v;
            std::memcpy(&v, bytes, 2);
            v = __builtin_bswap16(v);
            std::memcpy(bytes, &v, 2);
            break;
        }
        case 4:
        {
            u32 v;
            std::memcpy(&v, bytes, 4);
            v = __builtin_bswap32(v);
            std::memcpy(bytes, &v, 4);
            break;
        }
        case 8:
        {
            u64 v;
            std::memcpy(&v, bytes, 8);
            v = __builtin_bswap64(v);
            std::memcpy(bytes, &v, 8);
            break;
        }
        default:
            break;
        }
    }
}
} // namespace

// False means only that the element size is not supported and nothing was transferred. Stream
// errors still return true, so callers must check hasError as well.
bool CSerializerObjectBinary::serializeScalarArray(void* data, u32 count, u32 elementSize)
{
    if (elementSize != 1 && elementSize != 2 && elementSize != 4 && elementSize != 8)
        return false;
    if (count == 0 || hasError())
        return true;
    ArchiveMemory& archive = *m_serializer;
    u8* bytes = static_cast<u8*>(data);
    if (m_read)
    {
        // The count was checked against the bytes left, so this is one
        // bounded copy; a short archive fails and zero-fills.
        archive.serializeBuffer(bytes, count * elementSize);
        // The block arrives in stream order, so each element is turned to host order where it
        // lies.
        swapElements(bytes, count, elementSize);
        return true;
    }
    // Written in chunks through a swapped copy: the caller's values stay.
    u8 chunk[512];
    // A whole number of elements fits each chunk, since 512 divides by 1, 2, 4 and 8. For 300
    // four-byte values perChunk is 128, and the loop writes 128, 128 and then 44.
    const u32 perChunk = sizeof(chunk) / elementSize;
    for (u32 done = 0; done < count && !hasError();)
    {
        const u32 n = count - done < perChunk ? count - done : perChunk;
        std::memcpy(chunk, bytes + static_cast<size_t>(done) * elementSize, static_cast<size_t>(n) * elementSize);
        swapElements(chunk, n, elementSize);
        archive.serializeBuffer(chunk, n * elementSize);
        done += n;
    }
    return true;
}

// The offset counts from the start of the archive's data, not from the first field after the
// version.
u32 CSerializerObjectBinary::getStreamPosition() const
{
    return m_serializer->getSeekPos();
}

} // namespace QAN
