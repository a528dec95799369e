#pragma once

#include "core/serializer/SerializerMacros.h"
#include "engine/localisation/SmartLocId.h"
#include "engine/trc/TRCTypes.h"

namespace QAN
{

// The texts and default button of one system message, as the message
// localisation data gives them. The getters answer texts, not ids.
class TRCLocalisation_Detail
{
public:
    TRCLocalisation_Detail() = default;
    TRCLocalisation_Detail(const TRCLocalisation_Detail&) = default;
    TRCLocalisation_Detail& operator=(const TRCLocalisation_Detail&) = default;
    virtual ~TRCLocalisation_Detail();

    // The cooked form holds the message's default text and four text ids
    // ahead of the four text objects; both are read into the same members,
    // so the objects, read last, are what remains.
    QAN_DECLARE_SERIALIZE()

    String8 getMessage() const { return m_message.getText(); }
    String8 getTitle() const { return m_title.getText(); }
    String8 getButtonLeftLineId() const { return m_buttonLeft.getText(); }
    String8 getButtonRightLineId() const { return m_buttonRight.getText(); }

    SmartLocId m_message;
    SmartLocId m_buttonLeft;
    SmartLocId m_buttonRight;
    SmartLocId m_title;
    ButtonType m_defaultButton = OneButton;
    ErrorContext m_TRCError = GenericContexte;
};

} // namespace QAN
