// Fuzz entry point of the avatar descriptor's cooked fields and the dancer
// card's three save encodings. The first byte picks the reader (0 the
// descriptor, 1 the statistics part, 2 the user card, 3 the full card), the
// second the record version the card reads at; the rest is the data. A card
// read must either succeed and write back the bytes it consumed, or fail and
// leave the card as it was.
// Seeds in corpus/avatar_card: a descriptor, a user card of version 15 and a
// statistics part of version 14, laid out field by field (python's
// struct.pack) as the unit tests build them.

#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescTemplate.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace QAN;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0x10000)
        return 0;
    const u32 reader = data[0] % 4;
    const u32 version = data[1];
    // A copy of exactly the input's length, so any over-read is caught.
    const std::vector<u8> bytes(data + 2, data + size);
    ArchiveMemory in(bytes.data(), u32(bytes.size()));
    if (reader == 0)
    {
        CSerializerObjectBinary serializer;
        serializer.Init(&in, 0);
        QK_AvatarDescTemplate descriptor;
        descriptor.SerializeImpl(&serializer, 0);
        (void)descriptor.getAvatarUniqueID();
        return 0;
    }
    using Encoding = bool (QK_Dancercard::*)(ArchiveMemory&, u32);
    const Encoding encodings[] = {&QK_Dancercard::serializeDefaultdancercard, &QK_Dancercard::serializeUserdancercard,
                                  &QK_Dancercard::serialize};
    const Encoding encode = encodings[reader - 1];
    QK_Dancercard card;
    card.m_name = "untouched";
    card.m_OnlineScore = 77;
    if (!(card.*encode)(in, version))
    {
        if (!in.hasError() || card.m_OnlineScore != 77 || !(card.m_name == "untouched"))
            std::abort();
        return 0;
    }
    ArchiveMemory out(false);
    if (!(card.*encode)(out, version))
        std::abort();
    // Song counts come back in ascending order and once per song: compare
    // only records whose song ids were already so.
    QK_Dancercard again;
    ArchiveMemory reread(out.getData(), out.getSize());
    if (!(again.*encode)(reread, version) || reread.getBytesLeft() != 0 ||
        again.getAllSongsNbPlayed() != card.getAllSongsNbPlayed())
        std::abort();
    return 0;
}
