// Fuzz entry point of the game manager's record in the save: the dancer
// cards and the options. Whatever the bytes, nothing is read past them; a
// refused record leaves the manager's record exactly as it was, and an
// accepted one is written back as a record the next load takes again,
// unchanged.
// Seeds in corpus/game_record are the record goldens of the game manager's
// record test (no user card, two user cards) and its version 13 and version
// 12 records, and a version 15 record of one user card with the fields the
// dancer-card list reads: a country code and play counts, two of them equal
// (card_country_and_plays, written field by field as the record's layout
// says).

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace QAN;

namespace
{
std::vector<u8> saveOf(QK_GameManager& game)
{
    ArchiveMemory archive(false);
    if (game.onSaving(&archive) != 1)
        std::abort();
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return 0;
    LogSilencer quiet;
    QK_GameManager game;
    game.createDefaultDancercard();
    const std::vector<u8> before = saveOf(game);
    ArchiveMemory input(data, u32(size));
    if (game.onLoading(&input) != 1)
    {
        if (saveOf(game) != before)
            std::abort();
        return 0;
    }
    const std::vector<u8> written = saveOf(game);
    ArchiveMemory again(written.data(), u32(written.size()));
    if (game.onLoading(&again) != 1 || saveOf(game) != written)
        std::abort();
    return 0;
}
