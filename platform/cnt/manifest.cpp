/*
 * Turns a directory of files into a text manifest and back, checks a directory against one, and
 * swaps a finished directory into place together with its manifest. Each line of the text holds a
 * size, a SHA-256 in hex and a relative path. Parsing and building both yield entries sorted by
 * path, so a full check can compare the two lists directly. Results come back as error codes, and
 * the output list is filled only on success. No state is kept between calls.
 */
#include "platform/cnt/manifest.h"

#include "platform/cnt/sha256.h"
#include "platform/hostfs/hostfs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace cnt
{

namespace
{

namespace fs = std::filesystem;

constexpr u64 MAX_FILE_SIZE = 0xFFFFFFFFull;

bool plainPath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    hostfs::PathRules rules;
    rules.refuseDotNames = true;
    std::vector<std::string_view> names;
    bool absolute = false;
    if (hostfs::splitPath(path, rules, names, &absolute) != hostfs::PathError_None || absolute)
        return false;
    // Only the canonical spelling: no "." names, no doubled separators.
    std::string joined;
    for (const std::string_view name : names)
    {
        if (!joined.empty())
            joined += '/';
        joined += name;
    }
    return joined == path;
}

// Lower case only, so a digest has a single spelling in the text.
bool isHex(std::string_view text)
{
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

ManifestError parseManifest(std::string_view text, std::vector<ManifestEntry>& out)
{
    out.clear();
    if (text.size() > MANIFEST_MAX_TEXT)
        return Manifest_TooLarge;
    std::vector<ManifestEntry> entries;
    // Catches a path listed twice, which makes the whole text malformed.
    std::set<std::string> seen;
    size_t pos = 0;
    while (pos < text.size())
    {
        const size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            return Manifest_Malformed; // every line ends with a line feed
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // A size has one to ten digits, enough for 4294967295 and too few to overflow the u64 sum;
        // 9999999999 gets through here and is refused by the range test below.
        const size_t space1 = line.find(' ');
        if (space1 == std::string_view::npos || space1 == 0 || space1 > 10)
            return Manifest_Malformed;
        const std::string_view sizeText = line.substr(0, space1);
        if (!std::all_of(sizeText.begin(), sizeText.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            (sizeText.size() > 1 && sizeText[0] == '0'))
            return Manifest_Malformed;
        u64 size = 0;
        for (const char c : sizeText)
            size = size * 10 + static_cast<u64>(c - '0');
        if (size > MAX_FILE_SIZE)
            return Manifest_TooLarge;
        // The shortest line has a one-digit size: 1 + 1 + 64 + 1 + 1 = 68 characters, with the
        // second space at index 66. The length test comes first, so the index stays within the
        // line.
        if (line.size() < space1 + 1 + 64 + 2 || line[space1 + 1 + 64] != ' ')
            return Manifest_Malformed;
        const std::string_view sum = line.substr(space1 + 1, 64);
        if (!isHex(sum))
            return Manifest_Malformed;
        const std::string_view path = line.substr(space1 + 1 + 64 + 1);
        if (!plainPath(path))
            return Manifest_BadPath;
        if (entries.size() >= MANIFEST_MAX_FILES)
            return Manifest_TooLarge;
        if (!seen.insert(std::string(path)).second)
            return Manifest_Malformed;
        entries.push_back({std::string(path), size, std::string(sum)});
    }
    // The text may list files in any order; sorting gives the order buildManifest produces, which
    // checkManifest relies on.
    std::sort(entries.begin(), entries.end(), [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
    out = std::move(entries);
    return Manifest_Ok;
}

std::string formatManifest(const std::vector<ManifestEntry>& entries)
{
    std::string text;
    for (const ManifestEntry& e : entries)
        text += std::to_string(e.size) + " " + e.sha256 + " " + e.path + "\n";
    return text;
}

ManifestError buildManifest(const std::string& dir, std::vector<ManifestEntry>& out)
{
    out.clear();
    std::error_code ec;
    std::vector<ManifestEntry> entries;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    {
        // Links are not followed, so a symbolic link is neither a directory nor a regular file
        // here and makes the directory unreadable.
        const fs::file_status st = it->symlink_status(ec);
        if (ec)
            return Manifest_Unreadable;
        // Directories leave no entry of their own, so an empty one goes unnoticed by a check.
        if (fs::is_directory(st))
            continue;
        if (!fs::is_regular_file(st))
            return Manifest_Unreadable;
        if (entries.size() >= MANIFEST_MAX_FILES)
            return Manifest_TooLarge;
        std::ifstream in(it->path(), std::ios::binary);
        if (!in)
            return Manifest_Unreadable;
        Sha256 sha;
        std::vector<char> buffer(64 * 1024);
        u64 size = 0;
        // The last read usually comes up short and sets the fail bit, but gcount still tells how
        // many bytes arrived; an empty file passes once with 0. Only bad() afterwards means a real
        // read error.
        while (in)
        {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const std::streamsize n = in.gcount();
            sha.update(buffer.data(), static_cast<size_t>(n));
            size += static_cast<u64>(n);
        }
        if (in.bad())
            return Manifest_Unreadable;
        if (size > MAX_FILE_SIZE)
            return Manifest_TooLarge;
        // The generic form separates names with '/' on every host, as the manifest text requires.
        entries.push_back({it->path().lexically_relative(dir).generic_string(), size, Sha256::hex(sha.finish())});
    }
    if (ec)
        return Manifest_Unreadable;
    std::sort(entries.begin(), entries.end(), [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
    out = std::move(entries);
    return Manifest_Ok;
}

// With sums, every file is read and hashed again; without, only the file count, paths and sizes
// are compared, so changed bytes of the same length pass.
ManifestError checkManifest(const std::string& dir, const std::vector<ManifestEntry>& entries, bool sums)
{
    std::vector<ManifestEntry> actual;
    if (sums)
    {
        if (const ManifestError error = buildManifest(dir, actual))
            return error;
        return actual == entries ? Manifest_Ok : Manifest_Mismatch;
    }
    std::error_code ec;
    u32 files = 0;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    {
        const fs::file_status st = it->symlink_status(ec);
        if (ec || (!fs::is_directory(st) && !fs::is_regular_file(st)))
            return Manifest_Unreadable;
        if (fs::is_regular_file(st))
            ++files;
    }
    if (ec)
        return Manifest_Unreadable;
    // With distinct paths, equal counts plus every listed file being found mean there is no extra
    // file either.
    if (files != entries.size())
        return Manifest_Mismatch;
    for (const ManifestEntry& e : entries)
    {
        const fs::path file = fs::path(dir) / e.path;
        const fs::file_status st = fs::symlink_status(file, ec);
        if (ec || !fs::is_regular_file(st) || fs::file_size(file, ec) != e.size || ec)
            return Manifest_Mismatch;
    }
    return Manifest_Ok;
}

InstallResult installStaged(const std::string& staged, const std::string& target,
                            const std::vector<ManifestEntry>& entries, bool (*goOn)(void*), void* context)
{
    // For a target named "c", the working names beside it are ".tmp-c.manifest" and ".old-c", and
    // the final manifest is "c.manifest". Sharing one parent lets each step be a plain rename.
    const fs::path to(target);
    const fs::path parent = to.parent_path();
    const fs::path manifestTmp = parent / (".tmp-" + to.filename().string() + ".manifest");
    std::error_code ec;
    {
        std::ofstream out(manifestTmp, std::ios::binary | std::ios::trunc);
        out << formatManifest(entries);
        // Closing before the test flushes the buffer, so a write that fails late, as on a full
        // disk, is still noticed.
        out.close();
        if (!out)
            return Install_Failed;
    }
    // Last chance to stop: the target is untouched so far, and goOn is not asked again. A null
    // goOn means go on.
    if (goOn && !goOn(context))
    {
        fs::remove(manifestTmp, ec);
        return Install_Stopped;
    }
    const fs::path old = parent / (".old-" + to.filename().string());
    // A leftover from an earlier run would block the rename of the present target to this name.
    fs::remove_all(old, ec);
    const bool hadOld = fs::exists(to, ec);
    if (hadOld)
    {
        fs::rename(to, old, ec);
        if (ec)
            return Install_Failed;
    }
    fs::rename(staged, to, ec);
    if (ec)
    {
        // A separate code for putting the former target back, whose own failure is not reported;
        // the result is Install_Failed either way.
        std::error_code ignored;
        if (hadOld)
            fs::rename(old, to, ignored);
        return Install_Failed;
    }
    fs::rename(manifestTmp, parent / (to.filename().string() + ".manifest"), ec);
    fs::remove_all(old, ec);
    return ec ? Install_Failed : Install_Done;
}

} // namespace cnt
