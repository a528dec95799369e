#pragma once

#include "core/Types.h"

namespace QAN
{

// One field of a form request: a name of at most 25 characters and a value
// of at most 1100, each copied (longer ones are cut).
class TRKPLOVERA_RequestParameters
{
public:
    static constexpr u32 NAME_BUFFER_SIZE = 26;
    static constexpr u32 VALUE_BUFFER_SIZE = 1101;

    TRKPLOVERA_RequestParameters(const char* name, const char* value);
    ~TRKPLOVERA_RequestParameters();
    TRKPLOVERA_RequestParameters(const TRKPLOVERA_RequestParameters&) = delete;
    TRKPLOVERA_RequestParameters& operator=(const TRKPLOVERA_RequestParameters&) = delete;

    char* mpz_name = nullptr;
    char* mpz_value = nullptr;
};

// A heap copy of `text` (category mId_OnlineShop) in `capacity` bytes, cut to
// capacity - 1 characters; an empty text for null. Null without memory.
char* TRKPLOVERA_CopyText(const char* text, u32 capacity);

} // namespace QAN
