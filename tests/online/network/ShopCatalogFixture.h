/*
 * Turns a list of songs into catalog.json and a folder of files for each content. writeShopCatalog
 * builds the JSON by hand, gathers the content indexes while it emits the sets, then writes each
 * content through writeShopFile. File bytes depend only on index and size, so a test can call
 * shopContentBytes again to get the expected data.
 */
#pragma once

// A catalogue directory for the online server's song shop, written by the
// test: the sets, each console's starting balance, and every content's files
// (content 0, the data title's base content, always).

#include "core/Types.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace QANTest
{

struct ShopSong
{
    s32 item = 0;
    s32 price = 0;
    std::vector<u16> contents;
    // Name and value pairs, written as two-element JSON arrays, so their order and repeated names
    // are kept.
    std::vector<std::pair<std::string, std::string>> attributes;
    bool pricing = true;
};

inline std::string shopJsonText(const std::string& text)
{
    // Only quotes and backslashes are escaped: a"b becomes "a\"b", and other characters are copied
    // as they are.
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The bytes of a content's song file: differ by content and by offset.
inline std::vector<char> shopContentBytes(u32 index, u32 size)
{
    std::vector<char> bytes(size);
    // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every run. Index 0
    // starts at 7, the first step gives 1025555898, and its top byte is 61.
    u32 x = index * 2654435761u + 7;
    for (char& b : bytes)
    {
        x = x * 1664525u + 1013904223u;
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}

inline void writeShopFile(const std::filesystem::path& file, const std::vector<char>& bytes)
{
    // Parent folders are made on demand, and truncation lets the same path be written again.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes DIR/catalog.json and DIR/content/I/{song.bin,menu/cover.txt}.
inline void writeShopCatalog(const std::string& dir, u64 title, s32 balance, const std::vector<ShopSong>& songs,
                             u32 contentBytes = 40000)
{
    // Room for 16 zero-padded hex digits and the terminator.
    char titleText[17];
    std::snprintf(titleText, sizeof(titleText), "%016llx", static_cast<unsigned long long>(title));
    std::string json = "{\"title\": \"" + std::string(titleText) + "\", \"balance\": " + std::to_string(balance) +
                       ", \"sets\": [";
    // Starts with content 0, so it is written even when no song lists it.
    std::vector<u16> contents = {0};
    for (size_t s = 0; s < songs.size(); ++s)
    {
        const ShopSong& song = songs[s];
        json += (s ? ", " : "") + std::string("{\"item\": ") + std::to_string(song.item) +
                ", \"price\": " + std::to_string(song.price) + ", \"pricing\": " + (song.pricing ? "true" : "false") +
                ", \"contents\": [";
        for (size_t c = 0; c < song.contents.size(); ++c)
        {
            json += (c ? ", " : "") + std::to_string(song.contents[c]);
            contents.push_back(song.contents[c]);
        }
        json += "], \"attributes\": [";
        for (size_t a = 0; a < song.attributes.size(); ++a)
            json += (a ? ", [" : "[") + shopJsonText(song.attributes[a].first) + ", " +
                    shopJsonText(song.attributes[a].second) + "]";
        json += "]}";
    }
    json += "]}\n";
    std::filesystem::create_directories(dir);
    writeShopFile(std::filesystem::path(dir) / "catalog.json", std::vector<char>(json.begin(), json.end()));
    // An index listed by two songs comes up twice; the second pass rewrites identical bytes.
    for (const u16 index : contents)
    {
        const std::filesystem::path base = std::filesystem::path(dir) / "content" / std::to_string(index);
        // Content 0 has a fixed 3000 bytes; contentBytes sets the size of the others.
        writeShopFile(base / "song.bin", shopContentBytes(index, index == 0 ? 3000 : contentBytes));
        const std::string cover = "cover " + std::to_string(index) + "\n";
        writeShopFile(base / "menu" / "cover.txt", std::vector<char>(cover.begin(), cover.end()));
    }
}

} // namespace QANTest
