#pragma once

namespace QAN
{

class Resource;

// The handle every owner keeps of a resource. Invalid is the null handle;
// lookups that find nothing answer it.
struct ResourceID
{
    static const ResourceID Invalid;

    ResourceID() = default;
    explicit ResourceID(Resource* resource) : m_resource(resource) {}

    bool isValid() const { return m_resource != nullptr; }
    Resource* getResource() const { return m_resource; }
    bool operator==(const ResourceID& other) const { return m_resource == other.m_resource; }
    bool operator!=(const ResourceID& other) const { return m_resource != other.m_resource; }

    Resource* m_resource = nullptr;
};

} // namespace QAN
