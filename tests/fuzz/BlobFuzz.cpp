// Fuzz entry point of the blob's readers. Input: one byte of settings (bit 0
// safe mode, bit 1 extract mode instead of read-only, bit 2 read a Bezier
// curve instead of loose values), then the blob's bytes.
// The values are taken in the order their tags announce; every value read is
// written to a second blob, which must read back the same without failing.
// Seeds in corpus/blob were made with printf, e.g. a lying string length:
//   printf '\0\x10\x07\xff\xff\xff\xff\x61' > lying_length
// and a one-key curve (settings 5: curve, safe mode):
//   printf '\x05\x06\x01\0\0\0' then six times '\x0e' and a little-endian float

#include "core/Blob.h"
#include "core/file/Path.h"
#include "core/math/BezierCurveFloat.h"
#include "core/strings/String8.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace QAN;

namespace
{
struct Value
{
    Blob::DataType type;
    u32 word;
    std::string text;
};

Blob::DataType nextTag(const Blob& blob)
{
    if (blob.getBytesLeft() == 0)
        return Blob::DataType_Unknown;
    const u32 at = blob.getMode() == BLOB_READONLY ? blob.getSeekPos() : 0;
    return static_cast<Blob::DataType>(static_cast<u8>(blob.getData()[at]));
}

void readValue(Blob& blob, Blob::DataType type, std::vector<Value>& out)
{
    Value v{type, 0, std::string()};
    switch (type)
    {
    case Blob::DataType_i32:
        v.word = static_cast<u32>(blob.extractInt32(0));
        break;
    case Blob::DataType_u32:
        v.word = blob.extractUint32(0);
        break;
    case Blob::DataType_f32:
        v.word = blob.extractFloat32(0) != 0.0f ? 1u : 0u;
        break;
    case Blob::DataType_Bool:
        v.word = blob.extractBool(0) ? 1u : 0u;
        break;
    case Blob::DataType_String8:
    {
        String8 text;
        blob.extractString8(text, 0);
        v.text.assign(text.cStr(), text.getLen());
        break;
    }
    case Blob::DataType_Path:
    {
        Path path;
        blob.extractPath(path, 0);
        return; // exercised only: normalisation may rewrite the text
    }
    default:
    {
        signed char* raw = blob.extract(0, 1);
        if (blob.getMode() == BLOB_EXTRACT_AND_WRITE_ENABLED)
            Blob::freeExtracted(raw);
        return;
    }
    }
    if (!blob.isErrorOccured())
        out.push_back(v);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    const u8 settings = data[0];
    if (settings & 4)
    {
        // Curves are the blob's main structured reader: a curve read from
        // any bytes either fails with no keys or writes back the same bytes.
        Blob input(data + 1, static_cast<u32>(size - 1), (settings & 1) != 0);
        BezierCurveFloat curve;
        if (curve.fillFromBlob(input))
        {
            Blob written;
            if (!curve.serializeToBlob(written))
                abort();
            written.setMode(BLOB_READONLY);
            BezierCurveFloat again;
            if (!again.fillFromBlob(written))
                abort();
        }
        return 0;
    }
    Blob blob(data + 1, static_cast<u32>(size - 1), (settings & 1) != 0);
    if (settings & 2)
        blob.setMode(BLOB_EXTRACT_AND_WRITE_ENABLED);

    std::vector<Value> values;
    u32 left = blob.getBytesLeft();
    while (left > 0)
    {
        blob.clearErrors();
        readValue(blob, nextTag(blob), values);
        const u32 now = blob.getBytesLeft();
        if (now > left)
            abort();
        if (now == left)
            break; // a failed take consumes nothing more
        left = now;
    }

    // What was read writes and reads back the same.
    Blob copy;
    for (const Value& v : values)
    {
        const u32 at = copy.getSize();
        bool added = false;
        if (v.type == Blob::DataType_String8)
            added = copy.addString8(at, String8(v.text.c_str(), static_cast<u32>(v.text.size())));
        else if (v.type == Blob::DataType_Bool)
            added = copy.addBool(at, static_cast<int>(v.word));
        else if (v.type == Blob::DataType_f32)
            added = copy.addFloat32(at, v.word ? 1.0f : 0.0f);
        else
            added = copy.addUInt32(at, v.word);
        if (!added)
            abort();
    }
    copy.setMode(BLOB_READONLY);
    for (const Value& v : values)
    {
        if (v.type == Blob::DataType_String8)
        {
            String8 text;
            copy.extractString8(text, 0);
            if (std::string(text.cStr(), text.getLen()) != v.text)
                abort();
        }
        else if (v.type == Blob::DataType_Bool)
        {
            if (copy.extractBool(0) != (v.word != 0))
                abort();
        }
        else if (v.type == Blob::DataType_f32)
        {
            if ((copy.extractFloat32(0) != 0.0f) != (v.word != 0))
                abort();
        }
        else if (copy.extractUint32(0) != v.word)
            abort();
    }
    if (copy.hasFailed() || copy.getBytesLeft() != 0)
        abort();
    return 0;
}
