/*
 * Owns the heap copies of one form field: the constructor cuts name and value to fixed capacities
 * through TRKPLOVERA_CopyText, and the destructor frees both.
 */
#include "online/tracking/Wii/nhttp_request/TRKPLOVERA_RequestParameters.h"

#include "core/memory/Memory.h"

#include <cstring>

namespace QAN
{

char* TRKPLOVERA_CopyText(const char* text, u32 capacity)
{
    // Reserves the whole capacity however short the text is, so each value takes 1101 bytes.
    char* copy = static_cast<char*>(Memory::mallocCategory(capacity, MemoryId::mId_OnlineShop));
    if (!copy)
        return nullptr;
    const size_t length = text ? strnlen(text, capacity - 1) : 0;
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

TRKPLOVERA_RequestParameters::TRKPLOVERA_RequestParameters(const char* name, const char* value)
    : mpz_name(TRKPLOVERA_CopyText(name, NAME_BUFFER_SIZE)), mpz_value(TRKPLOVERA_CopyText(value, VALUE_BUFFER_SIZE))
{
}

TRKPLOVERA_RequestParameters::~TRKPLOVERA_RequestParameters()
{
    Memory::free(mpz_name);
    Memory::free(mpz_value);
}

} // namespace QAN
