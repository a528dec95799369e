// Fuzz entry point of the text box components' cooked data. The first
// byte picks what the rest is read as, through the binary serializer:
// 0: a text box's instance data, 1: a multi text box's instance data (its
// list of entries), 2: a multi text box template (its style list), 3: a
// text counter template. Data that reads must hold only enumerators the
// text code knows, a list never longer than the bytes could carry, and a
// counter whose values always fit its digits.
//
// The seeds in corpus/text_box are written by the serializer's own write
// direction: build this file with -DQK_TEXT_BOX_FUZZ_SEED_WRITER against
// the shared gameplay library and everything it links (as PickableFuzz.cpp
// says) and run it with the corpus directory.

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "gameplay/Components/UI/MultiTextBoxComponent.h"
#include "gameplay/Components/UI/TextBoxComponent.h"
#include "gameplay/Components/UI/TextCounterComponent.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

bool inRange(s32 value, s32 lowest, s32 highest)
{
    return value >= lowest && value <= highest;
}

template <typename T>
bool read(T& object, const uint8_t* data, u32 size, u32 flags)
{
    QAN::ArchiveMemory archive(data, size);
    QAN::CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    object.Serialize(&reader, flags);
    return !reader.hasError() && !archive.hasError();
}

void checkStyles(const QAN::vector<QAN::FontTextArea::Style>& styles, u32 size)
{
    if (styles.size() > size)
        abort();
    for (const QAN::FontTextArea::Style& style : styles)
        if (!inRange(style.m_anchor, -1, 8) || !inRange(style.m_hAlignment, -1, 3) ||
            !inRange(style.m_vAlignment, -1, 3))
            abort();
}

void readOne(uint8_t kind, const uint8_t* data, u32 size)
{
    constexpr u32 copy = QAN::CSerializerObject::Flags_ArchiveCopy;
    if (kind == 0)
    {
        QAN::TextBoxComponent box;
        if (read(box, data, size, copy) &&
            (!inRange(box.m_scrollType, -1, 2) || !inRange(box.m_hAlignment, -1, 2) || !inRange(box.m_vAlignment, -1, 2)))
            abort();
    }
    else if (kind == 1)
    {
        QAN::MultiTextBoxComponent multi;
        if (!read(multi, data, size, copy))
            return;
        if (multi.m_textBoxList.size() > size)
            abort();
        for (const QAN::MultiTextBoxComponent::TextBox& entry : multi.m_textBoxList)
            if (!inRange(entry.m_scrollType, -1, 2) || !inRange(entry.m_hAlignment, -1, 2) ||
                !inRange(entry.m_vAlignment, -1, 2) || !inRange(entry.m_anchor, -1, 8))
                abort();
    }
    else if (kind == 2)
    {
        QAN::MultiTextBoxComponent_Template t;
        if (read(t, data, size, QAN::CSerializerObject::Flags_Template))
            checkStyles(t.m_styles, size);
    }
    else
    {
        QAN::TextCounterComponent_Template t;
        if (!read(t, data, size, QAN::CSerializerObject::Flags_Template))
            return;
        if (t.m_digits < 1 || t.m_digits > QAN::TextCounterComponent_Template::MaxDigits)
            abort();
        QAN::TextCounterComponent counter;
        counter.setTemplate(&t);
        u64 range = 1;
        for (u32 i = 0; i < t.m_digits; ++i)
            range *= 10;
        char shown[QAN::TextCounterComponent_Template::MaxDigits + 1];
        for (f64 seconds : {0.0, 0.5, 1e6, 1e15})
        {
            const u32 value = counter.valueAt(seconds);
            if (value >= range)
                abort();
            QAN::TextCounterComponent::formatDigits(value, t.m_digits, shown, sizeof(shown));
            if (std::strlen(shown) != t.m_digits)
                abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size < 1 || size > (1u << 16))
        return 0;
    readOne(data[0] % 4, data + 1, u32(size - 1));
    return 0;
}

#ifdef QK_TEXT_BOX_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>

namespace
{
template <typename T>
bool writeSeed(const char* dir, const char* name, char kind, T& object, u32 flags)
{
    QAN::ArchiveMemory archive(false);
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, flags);
    FILE* file = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fputc(kind, file) != EOF &&
                         std::fwrite(archive.getData(), 1, archive.getSize(), file) == archive.getSize();
    return std::fclose(file) == 0 && written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    QAN::TextBoxComponent box;
    box.m_rawText = QAN::String8("[fx:popin]Pop!");
    box.m_scrollType = QAN::TEXT_AUTOSCROLL_ROUND_TRIP;
    box.m_hAlignment = QAN::FONT_ALIGN_CENTER;
    QAN::MultiTextBoxComponent multi;
    multi.m_textBoxList.resize(2);
    multi.m_textBoxList[1].m_anchor = QAN::AREA_ANCHOR_BOTTOM_RIGHT;
    multi.m_textBoxList[1].m_text.m_locId = QAN::LocalisationId(7u);
    QAN::MultiTextBoxComponent_Template t;
    t.m_styles.resize(2);
    t.m_styles[1].m_fontSet.m_default = QAN::Path("enginedata/fonts/default.fnt");
    t.m_styles[1].m_anchor = QAN::AREA_ANCHOR_MIDDLE_CENTER;
    QAN::TextCounterComponent_Template counter;
    counter.m_digits = 4;
    counter.m_countsPerSecond = 7.0f;
    counter.m_startValue = 9990;
    constexpr u32 copy = QAN::CSerializerObject::Flags_ArchiveCopy;
    const bool ok = writeSeed(argv[1], "text_box", 0, box, copy) && writeSeed(argv[1], "multi_text_box", 1, multi, copy) &&
                    writeSeed(argv[1], "multi_template", 2, t, QAN::CSerializerObject::Flags_Template) &&
                    writeSeed(argv[1], "counter_template", 3, counter, QAN::CSerializerObject::Flags_Template);
    return ok ? 0 : 1;
}
#endif
