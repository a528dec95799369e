// bundlepack: the data packer. Packs a directory into a bundle (".ipk"),
// writes a global file table ("secure_fat.gf") naming bundles, and lists or
// extracts a bundle's files, all through the engine's own readers and
// writers, so what it writes is what the engine reads.

#include "core/archive/ArchiveMemory.h"
#include "core/file/FileMemoryShared.h"
#include "core/file/Path.h"
#include "core/misc/Platform.h"
#include "core/strings/String8.h"
#include "engine/file/BundleBootHeader.h"
#include "engine/file/BundleEntryReader.h"
#include "engine/file/BundleWriter.h"
#include "engine/file/FilePackMaster.h"
#include "engine/file/SharableBundleHeader.h"
#include "engine/file/Fat/FatBase.h"
#include "engine/file/Fat/GlobalFatWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace QAN;
namespace fs = std::filesystem;

namespace
{

const char* const Usage =
    "usage:\n"
    "  bundlepack pack <directory> <bundle> [options]\n"
    "      --prefix=<dir>              data directory the files go under\n"
    "      --compress=<file>           store this file as a zlib stream (repeatable)\n"
    "      --compress-all              store every file as a zlib stream\n"
    "      --copies=<file>:<n>         store the file n times, extra copies at the end\n"
    "      --copies=<file>@<o>,<o>...  store copies at these offsets of the data area\n"
    "      --version=<n> --platform=<n> --engine-signature=<n> --data-signature=<n>\n"
    "      --engine-version=<n>        words of the boot header (default 0)\n"
    "  bundlepack fat <table> [--engine-signature=<n>] <bundle>...\n"
    "      bundle ids follow the order of the bundles; names are the file names\n"
    "      without \"_<platform>.ipk\"\n"
    "  bundlepack list <bundle>\n"
    "  bundlepack extract <bundle> <file> <output> [--copy=<i>]\n"
    "<file> is a path inside the bundle (or, for pack, inside the directory).\n";

// The format must hold exactly one %s, which takes what. The result is 1, so a command can report
// and leave with "return fail(...)", and main passes that on as the exit code.
int fail(const char* format, const std::string& what)
{
    std::fprintf(stderr, "bundlepack: ");
    std::fprintf(stderr, format, what.c_str());
    std::fprintf(stderr, "\n");
    return 1;
}

// Base 0 lets the text choose its notation: "16" and "0x10" both give 16, and a leading 0 means
// octal, so "010" gives 8. The value is written on success only.
bool parseNumber(const std::string& text, u64 max, u64& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    // strtoull accepts a minus sign and wraps, so "-1" would come out as the largest number; hence
    // the test of the first character. errno catches a value beyond 64 bits, and *end catches
    // trailing text as in "12x".
    if (errno || *end || text[0] == '-' || parsed > max)
        return false;
    value = parsed;
    return true;
}

// "--name=value" gives true and the value; anything else false.
bool optionValue(const std::string& argument, const char* name, std::string& value)
{
    const std::string prefix = std::string("--") + name + "=";
    if (argument.compare(0, prefix.size(), prefix) != 0)
        return false;
    value = argument.substr(prefix.size());
    return true;
}

// An empty file is a success with no bytes. Stream iterators copy the bytes as they are, without
// skipping blanks.
bool readHostFile(const fs::path& path, std::vector<u8>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeHostFile(const fs::path& path, const u8* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // Closing flushes the buffer, so a write error that shows up only then, such as a full disk,
    // is still seen by the test below.
    out.close();
    return !out.fail();
}

// The engine path of a file: what the bundle stores and what lookups hash.
Path dataPath(const std::string& prefix, const std::string& relative)
{
    // The prefixes "data" and "data/" both turn "a.txt" into "data/a.txt". An empty prefix adds no
    // slash, so the path stays relative.
    std::string text = prefix;
    if (!text.empty() && text.back() != '/')
        text += '/';
    text += relative;
    return Path(text.c_str());
}

// A bundle read from disk and its decoded table.
struct OpenedBundle
{
    // Held by pointer because the memory file needs its size when it is built, and that is known
    // only after the host file has been read. It stays beside the table because extract reads an
    // entry's bytes from it.
    std::unique_ptr<FileMemoryShared> file;
    SharableBundleHeader table;
};

bool openBundle(const fs::path& path, OpenedBundle& bundle)
{
    std::vector<u8> bytes;
    // The length is passed to writeStream as a u32, so a larger file is refused here instead of
    // being cut short by the cast.
    if (!readHostFile(path, bytes) || bytes.size() > 0xFFFFFFFFu)
        return false;
    bundle.file = std::make_unique<FileMemoryShared>(bytes.size());
    // The length test comes first, so nothing is copied into a memory file that did not get its
    // full size.
    if (bundle.file->getLength() != bytes.size() ||
        !bundle.file->writeStream(0, bytes.data(), u32(bytes.size())))
        return false;
    return bundle.table.readFromBundle(*bundle.file);
}

struct CopyRequest
{
    // With the ":n" form only the count is set and offsets stays empty, which is how pack tells
    // the two forms apart. With the "@" form the count is the number of offsets.
    u32 count = 1;
    std::vector<u64> offsets;
    // Set when a packed file matches the name; a request still unset after packing is reported as
    // an error.
    bool used = false;
};

// Works in stages: read the options, list and sort the files, hand them to the writer, check that
// the named files were found, build the bundle in memory and write it out. The output file is
// touched in the last stage only, so an earlier failure leaves an existing bundle as it was.
int pack(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return fail("%s", Usage);
    const fs::path directory = args[0];
    const fs::path output = args[1];
    std::string prefix;
    bool compressAll = false;
    std::map<std::string, bool> compress; // file -> used
    std::map<std::string, CopyRequest> copies;
    BundleWriter writer;
    // A reference into the writer: the header options below store their numbers straight into the
    // header that the writer holds.
    BundleBootHeader& header = writer.header();

    for (size_t i = 2; i < args.size(); ++i)
    {
        const std::string& argument = args[i];
        std::string value;
        u64 number = 0;
        if (optionValue(argument, "prefix", value))
            prefix = value;
        else if (argument == "--compress-all")
            compressAll = true;
        else if (optionValue(argument, "compress", value))
            compress[value] = false;
        else if (optionValue(argument, "copies", value))
        {
            // The later of the last ':' and the last '@' decides the form, so file names may
            // contain the other sign. "a:b@0,2048" has '@' at 3 and ':' at 1, giving file "a:b"
            // with offsets 0 and 2048; "a@b:3" gives file "a@b" with 3 copies.
            const size_t colon = value.rfind(':');
            const size_t at = value.rfind('@');
            CopyRequest request;
            std::string file;
            if (at != std::string::npos && (colon == std::string::npos || at > colon))
            {
                file = value.substr(0, at);
                std::string list = value.substr(at + 1);
                size_t start = 0;
                // The "<=" makes an empty list or a trailing comma yield an empty item, which
                // parseNumber refuses. For "0," the start moves to 2, equal to the size, and the
                // empty rest fails; for "0" it moves to 2, past the size of 1, and the loop ends.
                while (start <= list.size())
                {
                    size_t comma = list.find(',', start);
                    if (comma == std::string::npos)
                        comma = list.size();
                    if (!parseNumber(list.substr(start, comma - start), ArchiveMemory::MaxSize, number))
                        return fail("bad offset list in %s", argument);
                    request.offsets.push_back(number);
                    start = comma + 1;
                }
                request.count = u32(request.offsets.size());
            }
            else if (colon != std::string::npos)
            {
                file = value.substr(0, colon);
                // parseNumber bounds the number from above only, so zero copies needs its own
                // test.
                if (!parseNumber(value.substr(colon + 1), FileHeaderRuntimeLight::MaxCount, number) || number == 0)
                    return fail("bad copy count in %s (1 to 15)", argument);
                request.count = u32(number);
            }
            else
                return fail("%s: expected <file>:<n> or <file>@<offsets>", argument);
            // Matters for the offset form, whose count comes from the length of the list; the ":n"
            // form was bounded above.
            if (request.count > FileHeaderRuntimeLight::MaxCount)
                return fail("%s: at most 15 copies", argument);
            // A second --copies for the same file replaces the first; the two are not merged.
            copies[file] = request;
        }
        else
        {
            // Points at the header word the option sets, so one range check and one store serve
            // the five options. It stays null when no name matches, which marks an unknown option.
            u32* word = nullptr;
            if (optionValue(argument, "version", value))
                word = &header.uVersion;
            else if (optionValue(argument, "platform", value))
                word = &header.uPlatformSupported;
            else if (optionValue(argument, "engine-signature", value))
                word = &header.uEngineSignature;
            else if (optionValue(argument, "data-signature", value))
                word = &header.uDataSignature;
            else if (optionValue(argument, "engine-version", value))
                word = &header.uEngineVersion;
            if (!word)
                return fail("unknown option %s", argument);
            if (!parseNumber(value, 0xFFFFFFFFu, number))
                return fail("bad number in %s", argument);
            *word = u32(number);
        }
    }

    std::error_code error;
    if (!fs::is_directory(directory, error))
        return fail("%s is not a directory", directory.string());
    // Sorted relative names: the same directory always gives the same bundle.
    std::vector<std::string> files;
    // The error_code overloads make a failed open or step end the loop, and the test after it
    // reports the failure. Directories and symbolic links are skipped. generic_string puts '/'
    // between the parts on every host, so the names match the options and the stored paths alike.
    for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && !it->is_symlink())
            files.push_back(fs::relative(it->path(), directory).generic_string());
    if (error)
        return fail("cannot list %s", directory.string());
    std::sort(files.begin(), files.end());

    for (const std::string& file : files)
    {
        std::vector<u8> bytes;
        if (!readHostFile(directory / file, bytes) || bytes.size() > 0xFFFFFFFFu)
            return fail("cannot read %s", file);
        // Looked up even under --compress-all, so that a file also named by --compress is marked
        // as used and does not fail the check after the loop.
        auto compressed = compress.find(file);
        const bool pack = compressAll || compressed != compress.end();
        if (compressed != compress.end())
            compressed->second = true;
        const BundleWriter::Storage storage = pack ? BundleWriter::Storage_Compressed : BundleWriter::Storage_Plain;
        const Path path = dataPath(prefix, file);
        bool added = false;
        auto copy = copies.find(file);
        if (copy == copies.end())
            added = writer.addFile(path, bytes.data(), u32(bytes.size()), storage);
        else
        {
            copy->second.used = true;
            // Without offsets the writer places the copies itself; with them, addFileAt is given
            // one offset for each copy.
            if (copy->second.offsets.empty())
                added = writer.addFile(path, bytes.data(), u32(bytes.size()), storage, copy->second.count);
            else
                added = writer.addFileAt(path, bytes.data(), u32(bytes.size()), storage, copy->second.offsets.data(),
                                         copy->second.count);
        }
        if (!added)
            return fail("%s cannot be packed (bad or duplicate path, or offsets not ascending)", file);
    }
    // A name that matched nothing is a typing error, not a wish.
    for (const auto& entry : compress)
        if (!entry.second)
            return fail("--compress names no file: %s", entry.first);
    // Names are compared as text with the relative paths, so "./a.txt" matches nothing although
    // "a.txt" exists, and ends up here as an error.
    for (const auto& entry : copies)
        if (!entry.second.used)
            return fail("--copies names no file: %s", entry.first);

    ArchiveMemory archive(false);
    // Chosen offsets can be tested against each other only when the whole layout is known, so an
    // overlap shows up here and not when the file is added.
    if (!writer.write(archive))
        return fail("%s: chosen copies overlap, or the bundle is too large", output.string());
    if (!writeHostFile(output, archive.getData(), archive.getSize()))
        return fail("cannot write %s", output.string());
    return 0;
}

// "Bundle_WII.ipk" names the bundle "Bundle".
std::string bundleName(const fs::path& path)
{
    std::string name = path.filename().string();
    // Compares without regard to case, so "X.IPK" loses its extension too. The size test keeps the
    // index below from going under zero for a name shorter than the suffix.
    auto endsWith = [&name](const std::string& suffix) {
        if (name.size() < suffix.size())
            return false;
        // tolower is defined for unsigned char values, and a plain char may be negative, hence the
        // u8 casts.
        for (size_t i = 0; i < suffix.size(); ++i)
            if (std::tolower(u8(name[name.size() - suffix.size() + i])) != std::tolower(u8(suffix[i])))
                return false;
        return true;
    };
    // The extension has to go first, because the platform suffix is at the end only after that:
    // "Bundle_WII.ipk" becomes "Bundle_WII", then "Bundle".
    if (endsWith(".ipk"))
        name.resize(name.size() - 4);
    // This is the platform the tool itself reports as current. A bundle named for another platform
    // keeps its suffix as part of the name.
    const std::string platform = std::string("_") + Platform::current().getString().cStr();
    if (endsWith(platform))
        name.resize(name.size() - platform.size());
    return name;
}

// Reads the bundles one after another, collects for each file id the bundles that hold it, and
// then gives the writer one entry per file.
int fat(const std::vector<std::string>& args)
{
    if (args.empty())
        return fail("%s", Usage);
    const fs::path output = args[0];
    u32 signature = 0;
    std::vector<fs::path> bundles;
    for (size_t i = 1; i < args.size(); ++i)
    {
        std::string value;
        u64 number = 0;
        if (optionValue(args[i], "engine-signature", value))
        {
            if (!parseNumber(value, 0xFFFFFFFFu, number))
                return fail("bad number in %s", args[i]);
            signature = u32(number);
        }
        else if (args[i].compare(0, 2, "--") == 0)
            return fail("unknown option %s", args[i]);
        else
            bundles.push_back(args[i]);
    }
    // A bundle id is the position in the list stored in a u8, so 256 bundles use the ids 0 to 255.
    if (bundles.empty() || bundles.size() > 256)
        return fail("%s", "fat needs 1 to 256 bundles");

    GlobalFatWriter writer;
    std::map<u32, std::vector<u8>> holders; // file id -> bundle ids, in bundle order
    for (size_t i = 0; i < bundles.size(); ++i)
    {
        // Lives for one turn of the loop, so one bundle at a time is in memory; what is kept from
        // it is its name and its file ids.
        OpenedBundle bundle;
        if (!openBundle(bundles[i], bundle))
            return fail("%s is not a readable bundle", bundles[i].string());
        if (!writer.addBundle(u8(i), String8(bundleName(bundles[i]).c_str())))
            return fail("%s does not give a usable bundle name", bundles[i].string());
        // A file held by the first and third bundles collects the ids 0 and 2. The ids rise
        // because the bundles are visited in order.
        for (const auto& entry : bundle.table.m_mapFiles.m_files)
            holders[entry.first.getId()].push_back(u8(i));
    }
    // The map is ordered by file id, so the files reach the writer in ascending id order whatever
    // order the bundles list them in.
    for (const auto& file : holders)
        if (!writer.addFile(StringID(file.first), file.second.data(), u32(file.second.size())))
            return fail("%s: too many files held by several bundles", output.string());

    ArchiveMemory archive(false);
    if (!writer.write(archive, signature) || !writeHostFile(output, archive.getData(), archive.getSize()))
        return fail("cannot write %s", output.string());
    return 0;
}

// The table again with its paths, which the shared table keeps only as ids.
bool readPaths(const OpenedBundle& bundle, const std::vector<u8>& bytes, FilePackMaster& table)
{
    // The table lies between the end of the boot header and the data area. The subtraction below
    // is unsigned, so the start must not be less than the header size; call this only after
    // openBundle has filled the table.
    const u32 start = bundle.table.m_FilesStart;
    ArchiveMemory archive(bytes.data() + BundleBootHeader::Size, start - BundleBootHeader::Size);
    return table.serialize(archive);
}

int list(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return fail("%s", Usage);
    OpenedBundle bundle;
    std::vector<u8> bytes;
    FilePackMaster table;
    // The order counts: readPaths needs the table from openBundle and the bytes from readHostFile.
    // The file is read a second time because openBundle does not hand out its byte vector.
    if (!openBundle(args[0], bundle) || !readHostFile(args[0], bytes) || !readPaths(bundle, bytes, table))
        return fail("%s is not a readable bundle", args[0]);
    std::printf("data area at %u, engine signature 0x%08X, data signature 0x%08X\n", bundle.table.m_FilesStart,
                bundle.table.m_EngineSignature, bundle.table.m_DataSignature);
    std::vector<std::string> lines;
    for (const auto& element : table.m_vHeader)
    {
        const FileHeaderRuntimeLight& entry = element.second;
        std::string line = element.first.toString8().cStr();
        // Large enough for the longest text: 27 fixed characters including " (zlib)", two numbers
        // of up to 10 digits and the final zero make 48. The positions are added to the string
        // separately because their number varies.
        char numbers[96];
        std::snprintf(numbers, sizeof(numbers), "  size %u  stored %u%s  at", entry.m_OriginalSize,
                      entry.getStoredSize(), entry.isCompressed() ? " (zlib)" : "");
        line += numbers;
        for (u32 i = 0; i < entry.getCopyCount(); ++i)
            line += " " + std::to_string(entry.getPosition(i));
        lines.push_back(line);
    }
    // Each line starts with its path, so sorting the lines lists the files by path.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}

int extract(const std::vector<std::string>& args)
{
    if (args.size() < 3 || args.size() > 4)
        return fail("%s", Usage);
    u64 copy = 0;
    std::string value;
    // The highest index is 14 because a file has at most 15 copies, counted from 0. Whether this
    // file has that many is left to the read below; without the option copy 0 is taken.
    if (args.size() == 4 && (!optionValue(args[3], "copy", value) || !parseNumber(value, 14, copy)))
        return fail("bad option %s", args[3]);
    OpenedBundle bundle;
    if (!openBundle(args[0], bundle))
        return fail("%s is not a readable bundle", args[0]);
    // The path must be the one stored in the bundle, prefix included: "a.txt" packed with
    // --prefix=data is found as "data/a.txt". The pointer refers to the bundle's table, so the
    // bundle must stay alive while it is used.
    const FileHeaderRuntimeLight* entry = bundle.table.getHeaderRuntime(Path(args[1].c_str()));
    if (!entry)
        return fail("no %s in the bundle", args[1]);
    // Unqualified, this is the engine's vector from namespace QAN and not std::vector, because the
    // reader fills that type.
    vector<u8> bytes;
    if (!BundleEntryReader::read(*bundle.file, bundle.table.m_FilesStart, *entry, u32(copy), bytes))
        return fail("%s: no such copy, or its bytes are damaged", args[1]);
    if (!writeHostFile(args[2], bytes.data(), bytes.size()))
        return fail("cannot write %s", args[2]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fputs(Usage, stderr);
        return 1;
    }
    const std::string command = argv[1];
    // Holds what follows the command name, so args[0] is a command's first operand. With no
    // operands both ends are equal and the list is empty.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "pack")
        return pack(args);
    if (command == "fat")
        return fat(args);
    if (command == "list")
        return list(args);
    if (command == "extract")
        return extract(args);
    // Help that was asked for goes to stdout and succeeds; the same text after a missing command
    // goes to stderr with exit code 1.
    if (command == "--help" || command == "-h")
    {
        std::fputs(Usage, stdout);
        return 0;
    }
    return fail("unknown command %s", command);
}
