// savedump FILE: the records of a save file as the save adapter stores it
// (its header area, then the data), one line each:
//   record 2 id 0x1A2B3C4D QK_PlayerJourney length 70 version 2
// with one line per user dancer card and the first player's card under the
// game record, one line per avatar under the avatar database's record, one line per
// song under the song database's record, the statistics' totals, player
// slots and modes under theirs, the wallet under the mojo record, the
// first-time flags under the content advisor's record, the offline
// clustering's fields and each saved tracking attribute under theirs, then a line on the
// data's check value. Exit status 0 when the file is a whole save with a
// matching check value and well-framed records, 1 when it is not, 2 for a
// usage or I/O error.

#include "adapters/Adapter_Savegame_WII/SaveImage.h"
#include "core/Endian.h"
#include "core/misc/CRC.h"
#include "core/strings/StringID.h"
#include "online/tracking/QK_TrackingTag_LEVEL_STOP.h"
#include "online/tracking/QK_TrackingTag_PLAYER_RECAP.h"
#include "online/tracking/QK_TrackingTag_SHOP_ACTION.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// The savables the game registers, by the text their id is the hash of.
const char* const s_knownClasses[] = {
    "QK_GameManager",   "QK_SongDatabase",    "QK_AvatarDatabase",   "QK_GameModule_Gameplay_GVX",
    "QK_ContentAdvisor", "QK_MojoManager",    "QK_PlayerJourney",    "QK_CachedCatalog",
    "QK_HighScoreManager", "QK_GameStatsManager", "QK_OfflineClustering", "QK_TrackingTag_LEVEL_STOP",
    "QK_TrackingTag_PLAYER_RECAP", "QK_TrackingTag_SHOP_ACTION",
};

// Records whose version is a u16 instead of a u32.
bool savedumpShortVersion(const char* name) { return name && std::string(name) == "QK_PlayerJourney"; }

const char* savedumpClassName(u32 id)
{
    for (const char* name : s_knownClasses)
        if (StringID(name).getId() == id)
            return name;
    return nullptr;
}

// The avatar statuses of an avatar-database record, in the record's order
// (the game writes them by ascending id); a count beyond the record is said.
void savedumpAvatars(const u8* payload, u32 length)
{
    if (length < 8)
        return;
    const u32 count = Endian::loadBig32(payload + 4);
    if (u64(count) * 12 > length - 8)
    {
        std::printf("  damaged: %u avatars claimed, room for %u\n", unsigned(count), unsigned((length - 8) / 12));
        return;
    }
    for (u32 i = 0; i < count; ++i)
    {
        const u8* pair = payload + 8 + 12 * i;
        std::printf("  avatar %08X:%08X status %u\n", unsigned(Endian::loadBig32(pair)),
                    unsigned(Endian::loadBig32(pair + 4)), unsigned(Endian::loadBig32(pair + 8)));
    }
}

// The songs of a song-database record in the record's order: unique id,
// then per mode its status and, from version 2, its play count; a count
// beyond the record is said.
void savedumpSongs(const u8* payload, u32 length)
{
    if (length < 12)
        return;
    const u32 version = Endian::loadBig32(payload);
    const u32 modes = Endian::loadBig32(payload + 4);
    const u32 count = Endian::loadBig32(payload + 8);
    const u64 perSong = 8 + u64(modes) * (version >= 2 ? 8 : 4);
    if (u64(count) * perSong > length - 12)
    {
        std::printf("  damaged: %u songs claimed, room for %u\n", unsigned(count), unsigned((length - 12) / perSong));
        return;
    }
    for (u32 i = 0; i < count; ++i)
    {
        const u8* song = payload + 12 + perSong * i;
        std::printf("  song %08X:%08X statuses", unsigned(Endian::loadBig32(song)), unsigned(Endian::loadBig32(song + 4)));
        for (u32 mode = 0; mode < modes; ++mode)
            std::printf(" %u", unsigned(Endian::loadBig32(song + 8 + 4 * mode)));
        if (version >= 2)
        {
            std::printf(" plays");
            for (u32 mode = 0; mode < modes; ++mode)
                std::printf(" %u", unsigned(Endian::loadBig32(song + 8 + 4 * (modes + mode))));
        }
        std::printf("\n");
    }
}

// Reads big-endian words of one record, failing past its end.
struct savedumpReader
{
    const u8* data;
    u32 length;
    u64 position = 0;
    bool failed = false;

    u32 word()
    {
        if (failed || length - position < 4)
        {
            failed = true;
            return 0;
        }
        position += 4;
        return Endian::loadBig32(data + position - 4);
    }
    void skip(u64 bytes)
    {
        if (failed || length - position < bytes)
            failed = true;
        else
            position += bytes;
    }
    // A map of `count` entries of `entryBytes` each; the count is said.
    u32 flatMap(u32 entryBytes)
    {
        const u32 count = word();
        skip(u64(count) * entryBytes);
        return count;
    }
    // A map from u64 song ids to maps of 8-byte mode entries.
    u32 modeMaps()
    {
        const u32 count = word();
        for (u32 i = 0; i < count && !failed; ++i)
        {
            skip(8);
            flatMap(8);
        }
        return count;
    }
};

// The statistics record: its totals, then per player slot the songs played
// and the score sum; a record that runs out is said.
void savedumpStatistics(const u8* payload, u32 length)
{
    savedumpReader in{payload, length};
    const u32 version = in.word();
    const u32 lastGameplay = in.word();
    const u32 songs = in.modeMaps();
    in.flatMap(12);
    if (version >= 4)
        in.modeMaps();
    in.flatMap(12);
    for (int coach = 0; coach < 6; ++coach)
        in.flatMap(12);
    in.flatMap(12);
    const u32 unlocks = in.flatMap(8);
    const u32 purchases = in.flatMap(8);
    u32 played[6] = {};
    u32 scores[6] = {};
    for (int slot = 0; slot < 6; ++slot)
    {
        played[slot] = in.word();
        scores[slot] = in.word();
        in.skip(88);
    }
    u32 modes[12] = {};
    for (u32& value : modes)
        value = in.word();
    const u32 boots = in.word();
    const u32 dlc = in.word();
    if (in.failed)
    {
        std::printf("  damaged: the statistics run past their %u bytes\n", unsigned(length));
        return;
    }
    std::printf("  boots %u dlc %u last gameplay %u s, %u songs played, %u unlock and %u purchase orders\n",
                unsigned(boots), unsigned(dlc), unsigned(lastGameplay), unsigned(songs), unsigned(unlocks),
                unsigned(purchases));
    for (int slot = 0; slot < 6; ++slot)
    {
        float score;
        std::memcpy(&score, &scores[slot], sizeof score);
        std::printf("  player %d songs %u score %.4f\n", slot, unsigned(played[slot]), double(score));
    }
    static const char* const s_modes[6] = {"sweat", "dancefloor", "partymaster", "battle", "onstage", "mashup"};
    for (int mode = 0; mode < 6; ++mode)
        std::printf("  mode %s games %u seconds %u\n", s_modes[mode], unsigned(modes[2 * mode + 1]), unsigned(modes[2 * mode]));
}

// A card's statistics in the game record (the version decides whether the
// horoscope counters follow); its songs played are counted.
u32 savedumpCardStatistics(savedumpReader& in, u32 version)
{
    in.skip(6 * 4 + 2 * 8);
    const u32 songs = in.flatMap(12);
    if (version >= 15)
        in.skip(11 * 4);
    return songs;
}

// A length-prefixed text of the record, at most 64 bytes shown; empty past
// the record.
std::string savedumpText(savedumpReader& in)
{
    const u32 size = in.word();
    if (in.failed || in.length - in.position < size)
    {
        in.failed = true;
        return std::string();
    }
    const char* text = reinterpret_cast<const char*>(in.data + in.position);
    in.position += size;
    return std::string(text, size < 64 ? size : 64);
}

// The game record (versions 13 on): the user cards with their name, country
// code and songs played, then the card of the first player.
void savedumpGameRecord(const u8* payload, u32 length)
{
    savedumpReader in{payload, length};
    const u32 version = in.word();
    if (version < 13)
        return;
    for (int slot = 0; slot < 4; ++slot)
        savedumpCardStatistics(in, version);
    const u32 count = in.word();
    for (u32 i = 0; i < count && i < 8 && !in.failed; ++i)
    {
        in.word();
        const std::string code = savedumpText(in);
        const std::string name = savedumpText(in);
        savedumpText(in);
        savedumpText(in);
        const s32 id = s32(in.word());
        in.skip(4 + 8);
        const u32 songs = savedumpCardStatistics(in, version);
        if (!in.failed)
            std::printf("  user card %d \"%s\" country \"%s\" songs %u\n", id, name.c_str(), code.c_str(),
                        unsigned(songs));
    }
    const s32 first = s32(in.word());
    if (in.failed || count > 8)
    {
        std::printf("  damaged: the game record runs past its %u bytes or claims %u user cards\n", unsigned(length),
                    unsigned(count));
        return;
    }
    std::printf("  first player card %d\n", first);
}

// The mojo record: the wallet.
void savedumpMojo(const u8* payload, u32 length)
{
    if (length < 12)
        std::printf("  damaged: %u bytes, a wallet needs 12\n", unsigned(length));
    else
        std::printf("  wallet %u\n", unsigned(Endian::loadBig32(payload + 4)));
}

// The content advisor's record: its first-time flags (the welcome song's
// from version 2).
void savedumpAdvisor(const u8* payload, u32 length)
{
    if (length < 4)
        return;
    const u32 version = Endian::loadBig32(payload);
    const u32 need = version >= 2 ? 20 : version == 1 ? 16 : 4;
    if (length < need)
    {
        std::printf("  damaged: %u bytes, version %u needs %u\n", unsigned(length), unsigned(version), unsigned(need));
        return;
    }
    if (version == 0)
        return;
    std::printf("  first time single %d duo %d multi %d", int(Endian::loadBig32(payload + 4)),
                int(Endian::loadBig32(payload + 8)), int(Endian::loadBig32(payload + 12)));
    if (version >= 2)
        std::printf(" welcome %d", int(Endian::loadBig32(payload + 16)));
    std::printf("\n");
}

// The offline clustering's record: session, draw, cluster, best score, sweat
// sessions, the eight history entries and the three watches' seconds.
void savedumpClustering(const u8* payload, u32 length)
{
    if (length < 84)
    {
        std::printf("  damaged: %u bytes, the record needs 84\n", unsigned(length));
        return;
    }
    auto word = [&](u32 at) { return Endian::loadBig32(payload + at); };
    auto seconds = [&](u32 at) {
        const u64 bits = (u64(word(at)) << 32) | word(at + 4);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    std::printf("  session %u drawn %d control %d cluster %d best %u sweat sessions %u\n  history", unsigned(word(4)),
                int(word(8)), int(word(12)), int(word(16)), unsigned(word(20)), unsigned(word(24)));
    for (u32 i = 0; i < 8; ++i)
        std::printf(" %d", int(word(28 + 4 * i)));
    std::printf("\n  seconds sweat %.3f solo %.3f total %.3f\n", seconds(60), seconds(68), seconds(76));
}

// A tracking tag's record: version and size, then each saved attribute by
// the name and width the tag gives it (4 bytes a signed number, 8 a double).
void savedumpTrackingTag(const char* name, const u8* payload, u32 length)
{
    QK_TrackingTag_LEVEL_STOP levelStop;
    QK_TrackingTag_PLAYER_RECAP playerRecap;
    QK_TrackingTag_SHOP_ACTION shopAction;
    const std::string which(name);
    QK_TrackingTag* tag = which == "QK_TrackingTag_LEVEL_STOP"     ? static_cast<QK_TrackingTag*>(&levelStop)
                          : which == "QK_TrackingTag_PLAYER_RECAP" ? static_cast<QK_TrackingTag*>(&playerRecap)
                                                                   : static_cast<QK_TrackingTag*>(&shopAction);
    if (length < 8 || length < tag->getRequiredSpace())
    {
        std::printf("  damaged: %u bytes, the record needs %u\n", unsigned(length), unsigned(tag->getRequiredSpace()));
        return;
    }
    std::printf("  size %u\n ", unsigned(Endian::loadBig32(payload + 4)));
    u32 at = 8;
    for (TrackingTagAttribAbstract* attrib : tag->getAttribs())
    {
        if (!attrib->isPersistent())
            continue;
        if (attrib->getRequiredSpace() == 8)
        {
            const u64 bits = (u64(Endian::loadBig32(payload + at)) << 32) | Endian::loadBig32(payload + at + 4);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            std::printf(" %s=%.3f", attrib->getName(), value);
        }
        else
            std::printf(" %s=%d", attrib->getName(), int(Endian::loadBig32(payload + at)));
        at += attrib->getRequiredSpace();
    }
    std::printf("\n");
}

// Lists the records of `data`; false at the first framing fault.
bool savedumpRecords(const u8* data, u32 size)
{
    u64 position = 0;
    for (u32 index = 1; position < size; ++index)
    {
        if (size - position < 8)
        {
            std::printf("damaged: %u stray bytes after the last record\n", unsigned(size - position));
            return false;
        }
        const u32 id = Endian::loadBig32(data + position);
        const u32 length = Endian::loadBig32(data + position + 4);
        const u64 end = position + 8 + length;
        if (end > size)
        {
            std::printf("damaged: record %u (id 0x%08X) claims %u bytes, %u are left\n", unsigned(index), unsigned(id),
                        unsigned(length), unsigned(size - position - 8));
            return false;
        }
        const char* name = savedumpClassName(id);
        std::printf("record %u id 0x%08X %s length %u", unsigned(index), unsigned(id), name ? name : "(unknown)",
                    unsigned(length));
        const u8* payload = data + position + 8;
        if (savedumpShortVersion(name) && length >= 2)
            std::printf(" version %u", unsigned((u32(payload[0]) << 8) | payload[1]));
        else if (!savedumpShortVersion(name) && length >= 4)
            std::printf(" version %u", unsigned(Endian::loadBig32(payload)));
        std::printf("\n");
        if (name && std::string(name) == "QK_AvatarDatabase")
            savedumpAvatars(payload, length);
        if (name && std::string(name) == "QK_GameManager")
            savedumpGameRecord(payload, length);
        if (name && std::string(name) == "QK_SongDatabase")
            savedumpSongs(payload, length);
        if (name && std::string(name) == "QK_GameStatsManager")
            savedumpStatistics(payload, length);
        if (name && std::string(name) == "QK_MojoManager")
            savedumpMojo(payload, length);
        if (name && std::string(name) == "QK_ContentAdvisor")
            savedumpAdvisor(payload, length);
        if (name && std::string(name) == "QK_OfflineClustering")
            savedumpClustering(payload, length);
        if (name && std::string(name).rfind("QK_TrackingTag_", 0) == 0)
            savedumpTrackingTag(name, payload, length);
        position = end;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: savedump FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "savedump: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::vector<u8> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SaveHeader header;
    // The data area is whatever the file holds after the header area.
    const u32 capacity = image.size() > SAVE_DATA_OFFSET ? u32(image.size() - SAVE_DATA_OFFSET) : 0;
    const SaveImageCheck check = checkSaveImage(image.data(), image.size(), capacity, header);
    if (check == SaveImageCheck::Truncated || check == SaveImageCheck::SizeTooLarge)
    {
        std::printf("damaged: %zu bytes do not hold the header area and the data it claims\n", image.size());
        return 1;
    }
    std::printf("name \"%s\" empty %u size %u\n", header.displayedName, unsigned(header.emptySave),
                unsigned(header.dataSize));
    const u8* data = image.data() + SAVE_DATA_OFFSET;
    const bool framed = savedumpRecords(data, header.dataSize);
    const u32 crc = CRC::compute32(data, int(header.dataSize));
    const bool crcOk = crc == header.DataCRC;
    std::printf("crc 0x%08X %s (header 0x%08X)\n", unsigned(crc), crcOk ? "valid" : "MISMATCH", unsigned(header.DataCRC));
    return framed && crcOk && check == SaveImageCheck::Ok ? 0 : 1;
}
