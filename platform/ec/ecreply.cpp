// The shop service's replies: lines "key=value" ending in a line feed,
// printable ASCII only. Scalars (result, customer, balance, sync, total)
// come at most once; "set=" opens a content set that the following
// "pricing=", "index=" and "attr=" lines fill; "content=" and "need=" stand
// alone. Anything else, a count past its limit or a number out of its range
// refuses the whole reply.

#include "platform/ec/ec.h"

#include <charconv>
#include <string_view>

namespace ec
{

namespace
{

bool readDecimal(std::string_view text, s64 lowest, s64 highest, s64& out)
{
    if (text.empty() || text.size() > 20)
        return false;
    s64 value = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    if (r.ec != std::errc() || r.ptr != end || value < lowest || value > highest)
        return false;
    out = value;
    return true;
}

template <typename T>
bool readNumber(std::string_view text, s64 lowest, s64 highest, T& out)
{
    s64 value = 0;
    if (!readDecimal(text, lowest, highest, value))
        return false;
    out = static_cast<T>(value);
    return true;
}

bool readHex64(std::string_view text, u64& out)
{
    if (text.size() != 16)
        return false;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, out, 16);
    return r.ec == std::errc() && r.ptr == end;
}

// Splits at the commas; exactly `n` fields.
template <size_t N>
bool splitFields(std::string_view text, std::string_view (&fields)[N])
{
    for (size_t i = 0; i < N; ++i)
    {
        const size_t comma = i + 1 < N ? text.find(',') : std::string_view::npos;
        if (i + 1 < N && comma == std::string_view::npos)
            return false;
        fields[i] = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (i + 1 == N && fields[i].find(',') != std::string_view::npos)
            return false;
    }
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Percent-encoded text; the decoded bytes may be any but NUL.
bool decode(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

bool parseLines(std::string_view text, Reply& out, u32 maxSets, u32 maxContents)
{
    bool seen[5] = {};
    auto once = [&seen](u32 which) {
        if (seen[which])
            return false;
        seen[which] = true;
        return true;
    };
    ECContentCatalogInfo* set = nullptr;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return false; // every line ends with a line feed
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        for (const char c : line)
            if (c < 0x20 || c > 0x7E)
                return false;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return false;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "result")
        {
            if (!once(0) || !readNumber(value, -0x7FFFFFFFll, 0x7FFFFFFFll, out.result))
                return false;
        }
        else if (key == "customer")
        {
            if (!once(1) || !readNumber(value, 0, 0x7FFFFFFFll, out.customer))
                return false;
        }
        else if (key == "balance")
        {
            if (!once(2) || !readNumber(value, 0, 0x7FFFFFFFll, out.balance))
                return false;
        }
        else if (key == "sync")
        {
            if (!once(3) || (value != "0" && value != "1"))
                return false;
            out.sync = value == "1";
        }
        else if (key == "total")
        {
            if (!once(4) || !readNumber(value, 0, 0x7FFFFFFFll, out.total))
                return false;
        }
        else if (key == "set")
        {
            std::string_view f[2];
            if (out.sets.size() >= maxSets || !splitFields(value, f))
                return false;
            ECContentCatalogInfo next;
            if (!readHex64(f[0], next.titleId) || (f[1] != "0" && f[1] != "1"))
                return false;
            next.titleIncluded = f[1] == "1";
            out.sets.push_back(std::move(next));
            set = &out.sets.back();
        }
        else if (key == "pricing")
        {
            std::string_view f[4];
            if (!set || set->licensePricings.size() >= REPLY_MAX_PRICINGS || !splitFields(value, f))
                return false;
            ECLicensePricing p;
            if (!readNumber(f[0], 0, 0x7FFFFFFFll, p.itemId) || f[1].empty() || f[1].size() > 31 ||
                f[2].size() > 31 || !readNumber(f[3], 0, 0x7FFFFFFFll, p.licenseKind))
                return false;
            p.price.amount = std::string(f[1]);
            p.price.currency = std::string(f[2]);
            set->licensePricings.push_back(std::move(p));
        }
        else if (key == "index")
        {
            u16 index = 0;
            if (!set || set->contentIndexes.size() >= REPLY_MAX_SET_CONTENTS || !readNumber(value, 0, 0xFFFF, index))
                return false;
            set->contentIndexes.push_back(index);
        }
        else if (key == "attr")
        {
            const size_t split = value.find('=');
            if (!set || set->attributes.size() >= REPLY_MAX_ATTRIBUTES || split == 0 ||
                split == std::string_view::npos || split > REPLY_MAX_NAME)
                return false;
            ECNameValuePair pair;
            pair.name = std::string(value.substr(0, split));
            if (!decode(value.substr(split + 1), pair.value) || pair.value.size() > REPLY_MAX_VALUE)
                return false;
            set->attributes.push_back(std::move(pair));
        }
        else if (key == "content")
        {
            std::string_view f[3];
            if (out.contents.size() >= maxContents || !splitFields(value, f))
                return false;
            ECContentInfo info;
            if (!readNumber(f[0], 0, 0xFFFF, info.index) || !readNumber(f[1], 0, 0x7FFFFFFFFFFFll, info.size) ||
                !readNumber(f[2], 0, 0xFFFF, info.type))
                return false;
            out.contents.push_back(info);
        }
        else if (key == "need")
        {
            std::string_view f[2];
            if (!splitFields(value, f) || !readNumber(f[0], 0, 0x7FFFFFFFll, out.requirement.userBlocks) ||
                !readNumber(f[1], 0, 0x7FFFFFFFll, out.requirement.userInodes))
                return false;
            out.requirement.sysBlocks = 0;
            out.requirement.sysInodes = 0;
        }
        else
            return false;
    }
    return seen[0]; // a reply always says its result
}

} // namespace

bool parseReply(const char* data, size_t size, Reply& out, u32 maxSets, u32 maxContents)
{
    out = Reply();
    if (!data || size > REPLY_MAX_BYTES ||
        !parseLines(std::string_view(data, size), out, maxSets < REPLY_MAX_SETS ? maxSets : REPLY_MAX_SETS,
                    maxContents < REPLY_MAX_CONTENTS ? maxContents : REPLY_MAX_CONTENTS))
    {
        out = Reply();
        return false;
    }
    return true;
}

} // namespace ec
