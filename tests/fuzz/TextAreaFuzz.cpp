// Fuzz entry point of text areas. The first byte picks the input's kind:
// - even: a cooked text style read through the binary serializer (bit 1 of
//   the byte: as a template, with the single font path, or as an archive
//   copy without it). A style that reads must hold only enumerators the
//   text code knows.
// - odd: markup laid out by a text area in a grid font (bit 1: plain text,
//   bit 2: password, bits 3-5: the area's width in steps of 40, 0 = free,
//   bits 6-7: displayed characters all, 0, 5 or 17), the rest of the bytes
//   being the text. Whatever the text, the layout ends, gives at most one
//   block per byte, puts every block on one of its lines and makes no more
//   runs than blocks.
//
// The style seeds in corpus/text_area are written by the serializer's own
// write direction: build this file with -DQK_TEXT_AREA_FUZZ_SEED_WRITER
// against the world library and everything it links (as PickableFuzz.cpp
// says) and run it with the corpus directory; the markup seeds are the
// text files markup_*.txt there, behind their kind byte.

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/display/FontTemplate.h"
#include "engine/display/FontTextArea.h"

#include "FuzzSerializable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
const QAN::FontTemplate& gridFont()
{
    static const QAN::FontTemplate font = [] {
        QAN::FontTemplate f;
        f.m_common.m_lineHeight = 10;
        f.m_common.m_scaleW = f.m_common.m_scaleH = 256;
        f.m_pages.resize(1);
        for (int c = 32; c < 256; ++c)
        {
            QAN::FontTemplate::Char glyph;
            glyph.m_id = c;
            glyph.m_width = glyph.m_height = 8;
            glyph.m_advanceX = 10;
            f.m_chars.push_back(glyph);
        }
        f.buildCharsDesc();
        return f;
    }();
    return font;
}

void readStyle(const uint8_t* data, u32 size, bool asTemplate)
{
    QAN::FontTextArea::Style style;
    QAN::ArchiveMemory archive(data, size);
    QAN::CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    style.Serialize(&reader, asTemplate ? QAN::CSerializerObject::Flags_Template
                                        : QAN::CSerializerObject::Flags_ArchiveCopy);
    if (reader.hasError() || archive.hasError())
        return;
    if (s32(style.m_BlendMode) < 0 || style.m_BlendMode >= QAN::GFX_BLEND_NUMBER || s32(style.m_hAlignment) < -1 ||
        s32(style.m_hAlignment) > 3 || s32(style.m_vAlignment) < -1 || s32(style.m_vAlignment) > 3 ||
        s32(style.m_anchor) < -1 || s32(style.m_anchor) > 8)
        abort();
}

void layOut(uint8_t options, const uint8_t* data, u32 size)
{
    QAN::FontTextArea area;
    area.setFont(&gridFont());
    area.setSize(10.0f);
    area.setIsPassword((options & 4) != 0);
    area.setArea(QAN::Vec2d(f32((options >> 3) & 7) * 40.0f - (((options >> 3) & 7) ? 0.0f : 1.0f), -1.0f));
    static const s32 shown[] = {-1, 0, 5, 17};
    area.setDisplayedCharCount(shown[options >> 6]);
    area.setUseLinesMaxCount(true);
    area.setAddDots(true);
    area.setLinesMaxCount(3);
    area.setText(QAN::String8(reinterpret_cast<const char*>(data), size), (options & 2) != 0);
    area.Update(0.0f);
    if (area.m_textBlocks.size() > size || area.getFontTextCount() > area.m_textBlocks.size())
        abort();
    for (const QAN::FontTextArea::FontTextBlock& block : area.m_textBlocks)
        if (block.m_line < 0 || block.m_line >= area.m_linesCount)
            abort();
    (void)area.getAABB();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size < 1 || size > (1u << 16))
        return 0;
    if ((data[0] & 1) == 0)
        readStyle(data + 1, u32(size - 1), (data[0] & 2) != 0);
    else
        layOut(data[0], data + 1, u32(size - 1));
    return 0;
}

#ifdef QK_TEXT_AREA_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>
#include <tuple>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    QAN::FontTextArea::Style style;
    style.m_fontPath = QAN::Path("fonts/single.fnt");
    style.m_fontSet.m_default = QAN::Path("enginedata/fonts/default.fnt");
    style.m_fontSet.m_japanese = QAN::Path("enginedata/fonts/kana.fnt");
    style.m_fontSize = 28.0f;
    style.m_BlendMode = QAN::GFX_BLEND_ADD;
    style.m_anchor = QAN::AREA_ANCHOR_BOTTOM_RIGHT;
    style.m_hAlignment = QAN::FONT_ALIGN_CENTER;
    for (const auto& [name, kind, flags] :
         {std::tuple{"style_template", char(2), QAN::CSerializerObject::Flags_Template},
          std::tuple{"style_copy", char(0), QAN::CSerializerObject::Flags_ArchiveCopy}})
    {
        QAN::ArchiveMemory archive(false);
        QAN::CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        style.Serialize(&writer, flags);
        // The kind byte, then the stream as the reader takes it.
        FILE* file = std::fopen((std::string(argv[1]) + "/" + name).c_str(), "wb");
        if (!file)
            return 1;
        const bool written = std::fputc(kind, file) != EOF &&
                             std::fwrite(archive.getData(), 1, archive.getSize(), file) == archive.getSize();
        if (std::fclose(file) != 0 || !written)
            return 1;
    }
    return 0;
}
#endif
