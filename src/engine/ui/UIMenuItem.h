#pragma once

#include "core/strings/String8.h"
#include "core/strings/StringID.h"

namespace QAN
{

// One item of a system-message menu page (a button, a text field), known by
// its friendly id. Not an actor component: these pages are drawn by the
// system-message layer, not by a scene.
class UIMenuItem
{
public:
    explicit UIMenuItem(const StringID& friendlyId) : m_friendlyId(friendlyId) {}

    const StringID& getFriendlyID() const { return m_friendlyId; }

    // What the item shows (a caption, a message).
    String8 m_text;

private:
    StringID m_friendlyId;
};

} // namespace QAN
