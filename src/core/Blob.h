#pragma once

#include "core/Types.h"

namespace QAN
{

class Path;
class String8;

enum BlobMode : u32
{
    BLOB_EXTRACT_AND_WRITE_ENABLED = 0,
    BLOB_READONLY = 1,
};

// A byte buffer of self-describing values: each value is one type-tag byte
// followed by its bytes, numbers little-endian on every machine. Values are
// inserted at any offset (writers append by passing getSize()) and taken out
// either by consuming them from the buffer or, in read-only mode, by reading
// them in sequence from a seek position.
//
// Every take is bounded by the bytes left behind the read position, in every
// mode: a short or damaged blob makes the read answer zero (0, 0.0f, false,
// the output left unchanged) and sets the error flags. In safe mode the tag
// of every typed value is checked as well, and a matching tag clears
// m_bErrorOccured again; hasFailed() stays set from the first failure on, so
// a reader can take a whole sequence and test once at the end.
//
// An owned buffer grows when an insertion does not fit; a blob reading the
// caller's bytes never writes them (adds are refused in read-only mode, and
// switching such a blob to extract mode takes a private copy first).
class Blob
{
public:
    enum DataType : u8
    {
        DataType_Unknown = 0,
        DataType_Blob = 1,
        DataType_i8 = 2,
        DataType_u8 = 3,
        DataType_i16 = 4,
        DataType_u16 = 5,
        DataType_i32 = 6,
        DataType_u32 = 7,
        DataType_i64 = 8,
        DataType_u64 = 9,
        DataType_String = 10,
        DataType_Bool = 11,
        DataType_BinaryBlock = 12,
        DataType_FlexibleValue = 13,
        DataType_f32 = 14,
        DataType_f64 = 15,
        DataType_String8 = 16,
        DataType_Path = 17,
        DataType_Count = 18,
    };

    // Buffer of an empty owning blob, allocated at the first insertion.
    static constexpr u32 DefaultBufferSize = 256;

    // An empty blob owning its buffer.
    explicit Blob(BlobMode mode = BLOB_EXTRACT_AND_WRITE_ENABLED, u32 bufferSize = DefaultBufferSize,
                  bool safeMode = true);
    // A read-only blob over the caller's bytes, which must outlive it.
    Blob(const void* data, u32 size, bool safeMode = true);
    ~Blob();
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;

    // ---- insertion (false, with the error flags set and nothing inserted,
    // when pos lies beyond the data, in read-only mode, or without memory)
    bool add(u32 pos, const void* data, u32 n);
    bool addBlobDataType(u32 pos, DataType type);
    bool addInt32(u32 pos, s32 value);
    bool addUInt32(u32 pos, u32 value);
    bool addFloat32(u32 pos, f32 value);
    // Stored as the word 1 for any non-zero value, else 0.
    bool addBool(u32 pos, int value);
    // Tag, tagged u32 n = length + 1, the text and its zero (n = 0 and no
    // bytes for an empty text).
    bool addString8(u32 pos, const String8& text);
    // Tag, tagged u32 n, the full text and its zero, tagged u32 flags; an
    // empty path is the tag and a tagged 0 only.
    bool addPath(u32 pos, const Path& path);

    // ---- taking (readers pass pos 0 and take values in the order written)
    // n raw bytes at pos. Read-only: a pointer into the data, the seek
    // position moving past them. Extract mode: a copy the caller releases
    // with freeExtracted(); the bytes leave the blob. Null when n is 0 or
    // the bytes are not there.
    signed char* extract(u32 pos, u32 n);
    static void freeExtracted(signed char* bytes);
    // The tag at pos, taken; DataType_Unknown, taking nothing, when pos is
    // not below the last byte left.
    DataType extractBlobDataType(u32 pos);
    s32 extractInt32(u32 pos);
    u32 extractUint32(u32 pos);
    f32 extractFloat32(u32 pos);
    bool extractBool(u32 pos);
    void extractString8(String8& out, u32 pos);
    void extractPath(Path& out, u32 pos);

    // ---- state
    const signed char* getData() const { return m_pData; }
    u32 getSize() const { return m_dataSize; }
    // Bytes behind the read position (the seek position in read-only mode).
    u32 getBytesLeft() const;
    u32 getSeekPos() const { return m_seekPos; }
    u32 getBufferSize() const { return m_bufferSize; }
    BlobMode getMode() const { return m_mode; }
    // Changing the mode rewinds the seek position.
    void setMode(BlobMode mode);
    bool isSafeMode() const { return m_bIsSafeMode; }
    void setSafeMode(bool safe) { m_bIsSafeMode = safe; }
    bool isResponsibleForFreeingMemory() const { return m_responsibleForFreeingMemory; }
    // The last check failed.
    bool isErrorOccured() const { return m_bErrorOccured; }
    // A check has been concluded (failed, or a matching tag in safe mode).
    bool isErrorRaised() const { return m_bErrorRaised; }
    // Some insertion or take failed since construction or clearErrors().
    bool hasFailed() const { return m_bFailed; }
    void clearErrors();

private:
    bool fail();
    bool fits(u32 pos, u32 n) const;
    // Opens a gap of n bytes at pos, growing or compacting the buffer.
    signed char* makeRoom(u32 pos, u32 n);
    // Moves the live bytes into a new owned buffer of `size` bytes.
    bool reallocate(u32 size);
    // Position of the next piece after a take at pos.
    u32 next(u32 pos) const { return m_mode == BLOB_READONLY ? 0 : pos; }
    // Takes n bytes at pos into out (no allocation).
    bool takeBytes(u32 pos, u32 n, void* out);
    // Bound check for a value of valueBytes behind its tag, then the tag.
    bool takeTag(u32 pos, DataType expected, u32 valueBytes);
    bool takeWord(u32 pos, DataType expected, u32& out);
    // Takes a stored text: its tag, its length (`stored`) and its bytes; `text`
    // ends at the stored zero, or after the stored length when it is missing.
    bool takeText(u32 pos, DataType expected, String8& text, u32& stored);

    signed char* m_buffer = nullptr;
    signed char* m_pData = nullptr;
    u32 m_dataSize = 0;
    u32 m_bufferSize = 0;
    u32 m_seekPos = 0;
    BlobMode m_mode = BLOB_EXTRACT_AND_WRITE_ENABLED;
    bool m_responsibleForFreeingMemory = true;
    bool m_bErrorOccured = false;
    bool m_bErrorRaised = false;
    bool m_bIsSafeMode = true;
    bool m_bFailed = false;
};

} // namespace QAN
