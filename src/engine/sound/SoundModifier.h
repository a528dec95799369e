#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/ObjectFactory.h"

#include <atomic>

namespace aulo
{
class FilterParams;
}

namespace QAN
{

class SoundInstance;

// A factory a service publishes for the readers of cooked lists while it
// lives; without a published one, a factory that knows no kind (such lists
// then fail to load).
class PublishedFactory
{
public:
    explicit PublishedFactory(const char* name) : m_empty(name) {}
    ObjectFactory& get()
    {
        ObjectFactory* factory = m_published.load();
        return factory ? *factory : m_empty;
    }
    void set(ObjectFactory* factory) { m_published.store(factory); }
    // Withdraws `factory` when it is the one published.
    void withdraw(ObjectFactory* factory);

private:
    ObjectFactory m_empty;
    std::atomic<ObjectFactory*> m_published{nullptr};
};

// Base of the small objects that turn a playing sound's state into volume,
// pitch, pan or filter values. Cooked lists name each kind by class CRC and
// make it through the sound manager's modifier factory, which the sound
// manager publishes here while it lives.
class SoundModifier : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SoundModifier, IRTTIObject)

public:
    SoundModifier() = default;
    SoundModifier(const SoundModifier&) = default;
    ~SoundModifier() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);

    // Perceptual linear factor.
    virtual f32 getVolume(const SoundInstance* instance);
    // Pitch ratio.
    virtual f32 getPitch(const SoundInstance* instance);
    virtual f32 getPan(const SoundInstance* instance);
    // Filtering off unless a kind filters.
    virtual aulo::FilterParams getFilterParams(const SoundInstance* instance);
    virtual bool modifiesPitch() const { return false; }
    virtual bool modifiesFilter() const { return false; }
    // Once, after the data holding the modifier is loaded.
    virtual void onLoaded() {}

    static ObjectFactory& getFactory();
    static void setFactory(ObjectFactory* factory);
};

} // namespace QAN
