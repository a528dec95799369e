/*
 * Keeps one process-wide table of callbacks keyed by file extension, with each access made under a
 * single mutex. Registration and lookup build their key through the same function, so "TPL" and
 * "tpl" reach one entry.
 */
#include "engine/resources/PrefetchFactory.h"

#include <map>
#include <mutex>
#include <string>

namespace QAN
{

namespace
{
std::mutex s_lock;

// Built on the first call, so a registration made during static initialisation finds a constructed
// map. Callers hold s_lock.
std::map<std::string, PrefetchFactory::Callback>& callbacks()
{
    static std::map<std::string, PrefetchFactory::Callback> s_callbacks;
    return s_callbacks;
}

std::string key(const String8& extension)
{
    std::string text(extension.cStr());
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}
} // namespace

bool PrefetchFactory::registerCallback(const String8& extension, Callback callback)
{
    std::lock_guard<std::mutex> lock(s_lock);
    return callbacks().emplace(key(extension), callback).second;
}

PrefetchFactory::Callback PrefetchFactory::getCallback(const String8& extension)
{
    std::lock_guard<std::mutex> lock(s_lock);
    auto it = callbacks().find(key(extension));
    return it == callbacks().end() ? nullptr : it->second;
}

u32 PrefetchFactory::getCallbackCount()
{
    std::lock_guard<std::mutex> lock(s_lock);
    return u32(callbacks().size());
}

void PrefetchFactory::clear()
{
    std::lock_guard<std::mutex> lock(s_lock);
    callbacks().clear();
}

} // namespace QAN
