// Fuzz entry point of the string's archive reader and of the string
// operations over arbitrary bytes (embedded zeros, high bytes, odd lengths).
// Input: up to four strings as an archive (u32 big-endian length, then the
// bytes), then one separator byte. Seeds in corpus/string8 are such archives,
// e.g. printf '\0\0\0\5ab;cd\0\0\0\1;' > seed.

#include "core/archive/ArchiveMemory.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace QAN;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    ArchiveMemory archive(data, static_cast<u32>(size));
    String8 texts[4];
    for (String8& t : texts)
        t.serialize(archive);
    u8 separator = ';';
    archive.serialize(separator);

    String8& a = texts[0];
    const String8& b = texts[1];
    const String8& c = texts[2];
    if (a.getLen() && strlen(a.cStr()) > a.getLen())
        abort();

    int index = 0;
    a.strstr(b.cStr(), 0, &index, 0);
    a.strstr(b.cStr(), 1, &index, 0);
    a.find(b.cStr(), static_cast<int>(c.getLen()));
    a.find(static_cast<char>(separator), static_cast<int>(c.getLen()));
    a.rfind(static_cast<char>(separator), static_cast<int>(c.getLen()) - 1);
    if ((a < b) && (b < a))
        abort();
    // A text whose first byte is 0 reads as empty for ==, not for equals.
    if (!a.isEmpty() && a.equals(b, false) != (a == b))
        abort();
    a.equals(b, true);

    vector<String8> pieces;
    a.split(pieces, static_cast<char>(separator));
    u32 joined = 0;
    for (u32 i = 0; i < pieces.size(); ++i)
        joined += pieces[i].getLen() + 1;
    if (joined > a.getLen() + 1)
        abort();

    String8 edited(a);
    edited.replace(b.cStr(), c.cStr());
    edited.trim();
    edited.toUpper();
    edited.atoi64();
    edited.atoui32();
    edited.atof64();
    edited.isHexaString();
    edited += edited;
    edited.setText(edited.cStr() + edited.getLen() / 2);
    edited.substr(b.getLen(), c.getLen());
    char buffer[16];
    edited.charCopyToBuffer(buffer, sizeof(buffer));

    // What is written reads back the same.
    ArchiveMemory out(false);
    edited.serialize(out);
    ArchiveMemory in(out.getData(), out.getSize());
    String8 back;
    back.serialize(in);
    if (back.getLen() != edited.getLen() || memcmp(back.cStr(), edited.cStr(), back.getLen()) != 0)
        abort();
    return 0;
}
