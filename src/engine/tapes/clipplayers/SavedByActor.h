#pragma once

#include "core/container/vector.h"
#include "core/pair.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

// Values a clip player saved per actor, keyed by the actor's handle: an actor
// destroyed meanwhile, or another one built at the same address, never
// matches.
template <typename T>
struct SavedByActor
{
    // Null when that actor has nothing saved.
    const T* find(const ActorRef& ref) const
    {
        for (const auto& entry : m_entries)
            if (entry.first == ref)
                return &entry.second;
        return nullptr;
    }
    // The first save of an actor wins.
    void insertIfAbsent(const ActorRef& ref, const T& value)
    {
        if (!find(ref))
            m_entries.push_back(pair<ActorRef, T>(ref, value));
    }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

    vector<pair<ActorRef, T>> m_entries;
};

} // namespace QAN
