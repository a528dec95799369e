#pragma once

// A tracking adapter that keeps every tag it is handed, with its attributes
// as text, and takes them all (as a logged-in service would).

#include "core/Types.h"
#include "engine/AdaptersInterfaces/TrackingAdapter.h"

#include <map>
#include <string>
#include <vector>

namespace QANTest
{

// One tag as the adapter received it.
struct SentTag
{
    std::string name;
    std::map<std::string, std::string> values;
    const std::string& operator[](const std::string& key) const
    {
        static const std::string missing = "<missing>";
        const auto found = values.find(key);
        return found == values.end() ? missing : found->second;
    }
};

class CapturingAdapter : public QAN::TrackingAdapter
{
public:
    bool init() override { return true; }
    void update() override {}
    void startTag(const char* name) override { m_sent.push_back({name, {}}); }
    void appendAttribute(const char* name, const char* value) override { m_sent.back().values[name] = value; }
    void appendAttributeInt(const char* name, s32 value) override
    {
        m_sent.back().values[name] = std::to_string(value);
    }
    bool sendTag() override { return true; }
    std::vector<SentTag> named(const std::string& name) const
    {
        std::vector<SentTag> out;
        for (const SentTag& tag : m_sent)
            if (tag.name == name)
                out.push_back(tag);
        return out;
    }
    std::vector<SentTag> m_sent;
};

} // namespace QANTest
