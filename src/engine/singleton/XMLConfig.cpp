#include "engine/singleton/XMLConfig.h"

namespace QAN
{

namespace
{
void wipe(String8& secret)
{
    // A non-empty string's text is its own writable buffer; the volatile
    // stores keep the compiler from dropping them before the release.
    if (const u32 length = secret.getLen())
    {
        volatile char* bytes = const_cast<char*>(secret.cStr());
        for (u32 i = 0; i < length; ++i)
            bytes[i] = 0;
    }
    secret.clear();
}
} // namespace

XMLConfig::~XMLConfig() { wipeSecrets(); }

void XMLConfig::wipeSecrets()
{
    wipe(m_onlineLogin);
    wipe(m_onlinePassword);
    wipe(m_onlineKey);
    wipe(m_calderLogin);
    wipe(m_calderPassword);
}

} // namespace QAN
