#pragma once

#include "core/Types.h"

#include <cstddef>

namespace QAN
{

// Gives class T one registered instance: constructing a T registers it,
// destroying the registered T clears the registration.
//
// While the base constructor and destructor run, the object is not yet (or no
// longer) a T, so the full object's address is derived from the base's
// position inside T rather than by a cast on an object of the wrong dynamic
// type. T must derive from TemplateSingleton<T> non-virtually.
template <typename T>
class TemplateSingleton
{
public:
    TemplateSingleton() { _instance = FullObject(this); }
    virtual ~TemplateSingleton()
    {
        if (_instance == FullObject(this))
            _instance = nullptr;
    }
    TemplateSingleton(const TemplateSingleton&) = delete;
    TemplateSingleton& operator=(const TemplateSingleton&) = delete;

    static bool exists() { return _instance != nullptr; }
    static T* getptr() { return _instance; }
    // Registers this object (again), e.g. after another instance took over.
    void become_singleton() { _instance = static_cast<T*>(this); }

    static T* _instance;

private:
    static T* FullObject(TemplateSingleton* base)
    {
        // Offset of the base in T, taken on an arbitrary suitably aligned
        // address: a derived-to-base conversion reads no memory.
        constexpr uPtr probe = 0x10000;
        T* fake = reinterpret_cast<T*>(probe);
        std::ptrdiff_t offset = reinterpret_cast<const char*>(static_cast<TemplateSingleton*>(fake)) - reinterpret_cast<const char*>(fake);
        return reinterpret_cast<T*>(reinterpret_cast<char*>(base) - offset);
    }
};

template <typename T>
T* TemplateSingleton<T>::_instance = nullptr;

} // namespace QAN
