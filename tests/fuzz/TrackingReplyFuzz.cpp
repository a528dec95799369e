#include "online/tracking/Wii/TRK_Plovera.h"
#include "online/tracking/Wii/nhttp_request/NHTTPREQUEST.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The tracking client's reading of a service reply on any bytes, as the
// request object hands it over: at most a buffer less one, zero-terminated.
// Identifiers stay within their 40 characters, the sending interval never
// drops below a second, and a reply that does not parse acknowledges nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t n = size < QAN::NHTTPREQUEST::BODY_BUFFER_SIZE - 1 ? size : QAN::NHTTPREQUEST::BODY_BUFFER_SIZE - 1;
    std::vector<char> text(data, data + n);
    text.push_back('\0');
    QAN::TRKPLOVERA& client = QAN::TRKPLOVERA::GetInstance();
    client.Init();
    const bool parsed = client.bParseServerResponse(text.data());
    for (const char* id : {client.m_strSessionID, client.m_strProductID, client.m_strUserID})
        if (strnlen(id, QAN::TRKPLOVERA::ID_SIZE) >= QAN::TRKPLOVERA::ID_SIZE)
            __builtin_trap();
    if (client.mf32_SendingFrequency < 1.0f)
        __builtin_trap();
    if (!parsed && client.mi32_ReturnCode != 0)
        __builtin_trap();
    client.Shutdown();
    return 0;
}
