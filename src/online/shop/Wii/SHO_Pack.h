#pragma once

// One sellable entry of the shop front: a catalogue item with a short text
// id and its release date; a bundle also groups contents of its own.

#include "core/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace QAN
{

class SHO_Content
{
public:
    SHO_Content(const char* id, const char* date);
    virtual ~SHO_Content() = default;

    std::string msz_id;
    std::string ms_ReleaseDate; // year-month-day; empty when none
    bool mb_hasDate = false;
    u32 mi_OnlineIndex = 0;
};

class SHO_Pack : public SHO_Content
{
public:
    SHO_Pack(const char* id, const char* date) : SHO_Content(id, date) {}

    // A pack without contents is its own content 0; none past that.
    const SHO_Content* GetContent(u32 index) const;
    bool b_isMultiContent() const { return !mo_ContentVector.empty(); }

    std::vector<std::unique_ptr<SHO_Content>> mo_ContentVector;
};

// The pack date of a catalogue release text: the number of milliseconds it
// holds, on the calendar that starts at 2000-01-01, written year-month-day
// with 30 taken off the year.
std::string SHO_PackDate(const std::string& releaseText);

} // namespace QAN
