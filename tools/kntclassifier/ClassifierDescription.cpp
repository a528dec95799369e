/*
 * Converts move classifiers between three forms: description text, the ClassifierDescription
 * structure and the bytes of a classifier file. Text goes through parseDescription into the
 * structure and through writeClassifier into bytes; readClassifier and describe lead back. The
 * signed count n ties both directions together: its sign tells diagonal from packed weights, and
 * its low byte fixes how many means and weights follow. Writer and reader take n and the list
 * lengths from the same small helpers, so a change to one of those rules changes both directions.
 * Failing functions return false and leave a message in the error string.
 */
#include "tools/kntclassifier/ClassifierDescription.h"

#include "extern/KNT_LIB/ClassifierFile.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kntclassifier
{

namespace
{
// Only these ids add to the derived measure count. Other bits of a mask are kept and written, but
// contribute no means or weights.
constexpr u32 kDefinedIds[] = {KNT_LIB::ucMeasureId_DirectionX, KNT_LIB::ucMeasureId_DirectionY,
                               KNT_LIB::ucMeasureId_DirectionZ, KNT_LIB::ucMeasureId_AccelEnergy,
                               KNT_LIB::ucMeasureId_JerkEnergy};
// Unread header bytes after marker and format.
constexpr u32 kReservedBytes = 192;

// The words are views into the line, not copies, so they are valid only while the text behind it
// lives. Carriage return counts as a blank, which lets files with CRLF line ends parse like the
// others.
std::vector<std::string_view> splitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word has to be consumed, so "1.5x" fails. The copy into a string supplies the
// terminating zero that strtof needs and a string_view does not promise.
bool parseFloat(std::string_view word, f32& out)
{
    // strtof accepts what printing with %.9g gives back, inf and nan included.
    std::string text(word);
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// Handles the sign and the 0x prefix by hand, because from_chars accepts neither for an unsigned
// value. "-0x10" loses its sign, then its prefix, is read as 16 in base 16 and comes out as -16. A
// bare "0x" is too short for the prefix rule and fails at the x.
bool parseInteger(std::string_view word, long long& out)
{
    int base = 10;
    bool negative = false;
    if (!word.empty() && word[0] == '-')
    {
        negative = true;
        word.remove_prefix(1);
    }
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
    {
        base = 16;
        word.remove_prefix(2);
    }
    unsigned long long value = 0;
    auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    // The limit of 2^40 keeps the negation below far from overflow while leaving room for the full
    // 32-bit ranges, which the callers check for themselves.
    if (ec != std::errc() || ptr != word.data() + word.size() || word.empty() || value > (1ull << 40))
        return false;
    out = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    return true;
}

// Starts at index 1 because word 0 is the key. A key without values succeeds with an empty list.
bool parseFloats(const std::vector<std::string_view>& words, std::vector<f32>& out)
{
    out.clear();
    for (size_t i = 1; i < words.size(); ++i)
    {
        f32 value;
        if (!parseFloat(words[i], value))
            return false;
        out.push_back(value);
    }
    return true;
}

// Nine significant digits are enough for strtof to bring back the same finite 32-bit float, which
// the round trip through description text depends on.
std::string formatFloat(f32 value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.9g", static_cast<double>(value));
    return buffer;
}

// Builds the bytes by shifting, so the result does not depend on the host's byte order. The value
// 5 becomes 05 00 00 00 in little and 00 00 00 05 in big order.
void appendU32(std::vector<u8>& out, u32 value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
    {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<u8>(value >> shift));
    }
}

void appendU64(std::vector<u8>& out, u64 value, bool bigEndian)
{
    for (int i = 0; i < 8; ++i)
    {
        const int shift = bigEndian ? 56 - 8 * i : 8 * i;
        out.push_back(static_cast<u8>(value >> shift));
    }
}

// Writes the bit pattern rather than a converted number: 1.0 goes out as the word 0x3F800000.
void appendF32(std::vector<u8>& out, f32 value, bool bigEndian)
{
    appendU32(out, std::bit_cast<u32>(value), bigEndian);
}

std::string lineError(size_t line, const std::string& message)
{
    return "line " + std::to_string(line) + ": " + message;
}
} // namespace

u32 definedMeasureCount(u64 mask)
{
    u32 count = 0;
    // The shift uses a 64-bit one because the mask is 64 bits wide and a 32-bit one could not
    // reach its upper half.
    for (u32 id : kDefinedIds)
        if (mask & (1ull << id))
            count += KNT_LIB::ucPartCount;
    return count;
}

// An explicit count wins over everything, including the kind. Otherwise the sign carries the kind:
// two defined ids with ten parts each give 20 for diagonal and -20 for packed.
s32 classifierCount(const ClassifierDescription& description)
{
    if (description.count)
        return *description.count;
    const s32 measures = static_cast<s32>(definedMeasureCount(description.mask));
    return description.packed ? -measures : measures;
}

// Subtracting from 0u yields the magnitude without the signed overflow that negating INT32_MIN
// would cause. Only the low byte counts, so 300 gives 44 means and 256 gives none.
u32 meanCount(s32 n)
{
    const u32 magnitude = n < 0 ? 0u - static_cast<u32>(n) : static_cast<u32>(n);
    return magnitude & 0xFFu;
}

// A positive n has one weight per mean. A negative one has the upper triangle with its diagonal:
// -20 gives 20 * 21 / 2 = 210 weights.
u32 weightCount(s32 n)
{
    const u32 means = meanCount(n);
    return n > 0 ? means : means * (means + 1) / 2;
}

// Starts from the defaults, so omitted keys keep them. On failure the structure holds whatever the
// lines before the fault had set and must not be used.
bool parseDescription(std::string_view text, ClassifierDescription& out, std::string& error)
{
    out = ClassifierDescription{};
    size_t lineNumber = 0;
    while (!text.empty())
    {
        ++lineNumber;
        // Without a newline the search gives npos, substr then takes the whole rest, and the text
        // becomes empty; the last line therefore needs no line end.
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos)
            line = line.substr(0, hash);
        const std::vector<std::string_view> words = splitWords(line);
        if (words.empty())
            continue;
        const std::string_view key = words[0];
        const size_t values = words.size() - 1;
        long long integer = 0;
        f32 number = 0.0f;

        if (key == "format" || key == "flags" || key == "count" || key == "marker")
        {
            // The comma operator stores the message and returns false in one statement, a pattern
            // repeated throughout. The integer is read wide and range-checked per key before it is
            // narrowed: count is signed 32-bit, the other three are unsigned.
            if (values != 1 || !parseInteger(words[1], integer))
                return error = lineError(lineNumber, std::string(key) + " takes one integer"), false;
            if (key == "count")
            {
                if (integer < INT32_MIN || integer > INT32_MAX)
                    return error = lineError(lineNumber, "count out of range"), false;
                out.count = static_cast<s32>(integer);
            }
            else
            {
                if (integer < 0 || integer > UINT32_MAX)
                    return error = lineError(lineNumber, std::string(key) + " out of range"), false;
                if (key == "format")
                    out.format = static_cast<u32>(integer);
                else if (key == "flags")
                    out.flags = static_cast<u32>(integer);
                else
                    out.marker = static_cast<u32>(integer);
            }
        }
        else if (key == "order")
        {
            if (values != 1 || (words[1] != "little" && words[1] != "big"))
                return error = lineError(lineNumber, "order is little or big"), false;
            out.bigEndian = words[1] == "big";
        }
        else if (key == "kind")
        {
            if (values != 1 || (words[1] != "diagonal" && words[1] != "packed"))
                return error = lineError(lineNumber, "kind is diagonal or packed"), false;
            out.packed = words[1] == "packed";
        }
        else if (key == "duration" || key == "low" || key == "high")
        {
            if (values != 1 || !parseFloat(words[1], number))
                return error = lineError(lineNumber, std::string(key) + " takes one number"), false;
            (key == "duration" ? out.duration : key == "low" ? out.low : out.high) = number;
        }
        else if (key == "mask")
        {
            // Cleared first, so a second mask line replaces the earlier one instead of adding to
            // it.
            out.mask = 0;
            if (values == 1 && words[1] == "none")
                continue;
            if (values == 0)
                return error = lineError(lineNumber, "mask takes measure ids or none"), false;
            for (size_t i = 1; i < words.size(); ++i)
            {
                // The upper limit of 63 also protects the shift below, which is undefined for 64
                // and more.
                if (!parseInteger(words[i], integer) || integer < 0 || integer > 63)
                    return error = lineError(lineNumber, "measure ids are 0 to 63"), false;
                out.mask |= 1ull << integer;
            }
        }
        else if (key == "energies" && values == 1 && words[1] == "measured")
        {
            // This case has to come before the general list case, where the word "measured" would
            // be refused as a number.
            out.measuredEnergies = true;
            out.energies.clear();
        }
        else if (key == "energies" || key == "trailing" || key == "means" || key == "weights")
        {
            std::vector<f32> list;
            if (!parseFloats(words, list))
                return error = lineError(lineNumber, std::string(key) + " takes numbers"), false;
            // Means and weights get no length check here, because their proper length depends on
            // mask, kind and count, which may still follow on later lines. writeClassifier checks
            // them.
            if (list.size() > 255 && (key == "energies" || key == "trailing"))
                return error = lineError(lineNumber, std::string(key) + ": at most 255"), false;
            if (key == "energies")
                out.energies = list;
            else if (key == "trailing")
                out.trailing = list;
            else if (key == "means")
                out.means = list;
            else
                out.weights = list;
        }
        else
        {
            return error = lineError(lineNumber, "unknown key '" + std::string(key) + "'"), false;
        }
    }
    return true;
}

// Prints keys that parseDescription accepts, with the optional ones only when they are set. An
// empty energies or trailing list prints as the bare key, which parses back to an empty list. The
// measuredEnergies flag is not printed.
std::string describe(const ClassifierDescription& d)
{
    std::ostringstream text;
    text << "format " << d.format << "\n";
    text << "order " << (d.bigEndian ? "big" : "little") << "\n";
    if (d.marker)
        text << "marker " << *d.marker << "\n";
    text << "kind " << (d.packed ? "packed" : "diagonal") << "\n";
    text << "duration " << formatFloat(d.duration) << "\n";
    text << "low " << formatFloat(d.low) << "\n";
    text << "high " << formatFloat(d.high) << "\n";
    text << "mask";
    if (d.mask == 0)
        text << " none";
    for (u32 i = 0; i < 64; ++i)
        if (d.mask & (1ull << i))
            text << " " << i;
    text << "\n";
    text << "flags " << d.flags << "\n";
    if (d.count)
        text << "count " << *d.count << "\n";
    auto list = [&text](const char* key, const std::vector<f32>& values) {
        text << key;
        for (f32 value : values)
            text << " " << formatFloat(value);
        text << "\n";
    };
    list("energies", d.energies);
    list("trailing", d.trailing);
    if (d.means)
        list("means", *d.means);
    if (d.weights)
        list("weights", *d.weights);
    return text.str();
}

// The length and format checks come before the first append, so a refused description leaves the
// output empty. After that, the order of the appends is the file layout.
bool writeClassifier(const ClassifierDescription& d, std::vector<u8>& out, std::string& error)
{
    out.clear();
    const s32 n = classifierCount(d);
    const u32 means = meanCount(n);
    const u32 weights = weightCount(n);
    if (d.means && d.means->size() != means)
        return error = "means: " + std::to_string(means) + " values expected", false;
    if (d.weights && d.weights->size() != weights)
        return error = "weights: " + std::to_string(weights) + " values expected", false;
    if (d.energies.size() > 255 || d.trailing.size() > 255)
        return error = "at most 255 energies and trailing floats", false;
    const bool formatFour = d.format == KNT_LIB::ulClassifierFormatV4;
    if (formatFour && d.flags != 0)
        return error = "format 4 has no flags word (its flags are the count)", false;

    const bool big = d.bigEndian;
    // The marker is written in the same byte order as all that follows, which is how a reader can
    // tell the order of the file.
    appendU32(out, d.marker ? *d.marker : KNT_LIB::ulClassifierNativeMarker, big);
    appendU32(out, d.format, big);
    out.insert(out.end(), kReservedBytes, 0);
    appendF32(out, d.duration, big);
    appendF32(out, d.low, big);
    appendF32(out, d.high, big);
    appendU64(out, d.mask, big);
    // Format 4 goes straight from the mask to n; every other format number gets the flags word in
    // between.
    if (!formatFour)
        appendU32(out, d.flags, big);
    // The full n is written, although the arrays below are sized from its low byte alone.
    appendU32(out, static_cast<u32>(n), big);
    appendU32(out, static_cast<u32>(d.energies.size()), big);
    appendU32(out, static_cast<u32>(d.trailing.size()), big);
    for (u32 i = 0; i < means; ++i)
        appendF32(out, d.means ? (*d.means)[i] : 0.0f, big);
    for (u32 i = 0; i < weights; ++i)
    {
        f32 weight = 1.0f;
        if (d.weights)
            weight = (*d.weights)[i];
        else if (n < 0)
        {
            // Identity: the first entry of each row of the triangle.
            u32 rowStart = 0, row = 0;
            // Walks to the row of the triangle that contains i. With 3 means the rows start at 0,
            // 3 and 5, so the six weights come out as 1 0 0 1 0 1. For i = 4 the walk stops at
            // rowStart 3 and the weight is 0.
            while (row + 1 < means && rowStart + (means - row) <= i)
                rowStart += means - row++;
            weight = i == rowStart ? 1.0f : 0.0f;
        }
        appendF32(out, weight, big);
    }
    for (f32 value : d.energies)
        appendF32(out, value, big);
    for (f32 value : d.trailing)
        appendF32(out, value, big);
    return true;
}

// Leaves the result at its defaults until the library has accepted both header and arrays; only
// then are the fields filled.
bool readClassifier(const std::vector<u8>& bytes, ClassifierDescription& out, std::string& error)
{
    out = ClassifierDescription{};
    // The library takes sizes as 32-bit values, so a larger file has to be refused before the
    // cast.
    if (bytes.size() > UINT32_MAX)
        return error = "file too large", false;
    const u32 size = static_cast<u32>(bytes.size());
    KNT_LIB::stClassifierHeader header;
    if (!KNT_LIB::bReadClassifierHeader(bytes.data(), size, header))
        return error = "not a classifier (unknown format or shorter than its header)", false;
    std::vector<f32> means, weights, energies, trailing;
    // A count of 0 gets its own message, since comparing sizes would not explain that refusal.
    if (!KNT_LIB::bReadClassifierArrays(bytes.data(), size, header, means, weights, energies, &trailing))
        return error = header.lN == 0 ? std::string("measure count 0")
                                      : "size " + std::to_string(size) + ", counts ask for " +
                                            std::to_string(KNT_LIB::ulGetClassifierExpectedSize(header)),
               false;
    u32 marker;
    // Takes the marker raw, without swapping. A big-endian file with marker 1 begins 00 00 00 01,
    // which a little-endian host reads as 0x01000000.
    std::memcpy(&marker, bytes.data(), sizeof(marker));
    // The marker reads 1 in the file's own order; the host is little-endian.
    out.bigEndian = header.bSwapped && marker == 0x01000000u;
    if (header.bSwapped && marker != 0x01000000u)
    {
        // An odd marker: the file is read swapped; keep the word as found.
        out.bigEndian = true;
        // Swapping the word and marking the file big-endian makes writeClassifier reproduce the
        // same four bytes: a raw 7 is kept as 0x07000000 and goes out as 07 00 00 00.
        out.marker = __builtin_bswap32(marker);
    }
    out.format = header.ulFormat;
    out.packed = header.lN < 0;
    out.duration = header.fDuration;
    out.low = header.fLowThreshold;
    out.high = header.fHighThreshold;
    out.mask = header.ullMask;
    // Format 4 must come back with flags 0, because writeClassifier refuses anything else for it.
    out.flags = header.ulFormat == KNT_LIB::ulClassifierFormatV4 ? 0 : header.ulFlags;
    // The count is still unset in this copy, so classifierCount derives it from mask and kind,
    // which must already be filled in. The file's count is kept only when it differs: with two
    // defined ids, 20 needs no count line and 15 does.
    ClassifierDescription derived = out;
    if (classifierCount(derived) != header.lN)
        out.count = header.lN;
    out.means = means;
    out.weights = weights;
    out.energies = energies;
    out.trailing = trailing;
    return true;
}

// An empty file is read successfully and gives an empty vector; judging the content is left to the
// caller.
bool readFile(const std::string& path, std::vector<u8>& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return error = "cannot read " + path, false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// An existing file is replaced. Binary mode keeps bytes that equal a newline from being translated
// on platforms that do so.
bool writeFile(const std::string& path, const std::vector<u8>& bytes, std::string& error)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file || !file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return error = "cannot write " + path, false;
    return true;
}

} // namespace kntclassifier
