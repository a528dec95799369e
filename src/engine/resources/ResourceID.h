#pragma once

namespace QAN
{

class Resource;

// The handle every owner of a resource stores: the shared resource or
// nothing. Invalid is the null handle that lookups answer when they find
// nothing.
class ResourceID
{
public:
    constexpr ResourceID() = default;
    constexpr explicit ResourceID(Resource* resource) : m_resource(resource) {}

    constexpr bool isValid() const { return m_resource != nullptr; }
    Resource* getResource() const { return m_resource; }
    constexpr bool operator==(const ResourceID& other) const { return m_resource == other.m_resource; }
    constexpr bool operator!=(const ResourceID& other) const { return m_resource != other.m_resource; }

    static const ResourceID Invalid;

    Resource* m_resource = nullptr;
};

inline constexpr ResourceID ResourceID::Invalid{};

} // namespace QAN
