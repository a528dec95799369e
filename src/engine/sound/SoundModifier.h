#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"

namespace QAN
{

class ObjectFactory;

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

    // The factory cooked modifier lists are read with; without a published
    // one, a factory that knows no kind (such lists then fail to load).
    static ObjectFactory& getFactory();
    static void setFactory(ObjectFactory* factory);
};

} // namespace QAN
