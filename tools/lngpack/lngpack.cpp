// lngpack: writes localisation tables through the engine's own writer.
//
//   lngpack table <source.txt> <out.lng>
//   lngpack default <language number> <default.lng>
//
// The source is line based; '#' starts a comment line:
//   language <n>                       lines that follow belong to language n
//   <id> <text>                        one line (the text may be empty)
//   region <language> <mask>           regions the language is offered in
//   audio <id> <path id> <volume> <name>
//   path <audio path>

#include "core/archive/ArchiveMemory.h"
#include "engine/localisation/LocalisationTemplate.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{

// Turns a line-based text into a Localisation_Template and writes its serialised bytes to disk, or
// writes an archive holding a single language number. In table mode main has lngParse fill the
// template line by line, serialises it into an ArchiveMemory and hands that to lngWriteArchive.
// Parsing stops at the first line lngFail reports, before the output file is opened, so a bad
// source leaves an existing output untouched.
bool lngWriteArchive(const QAN::ArchiveMemory& archive, const char* path)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.getData()), std::streamsize(archive.getSize()));
    return bool(out);
}

// Returns false in every case, so lngParse can report a line and give up in one return statement.
bool lngFail(int lineNumber, const std::string& line)
{
    std::cerr << "lngpack: line " << lineNumber << " not understood: " << line << "\n";
    return false;
}

bool lngParse(std::istream& in, QAN::Localisation_Template& table)
{
    std::string line;
    int lineNumber = 0;
    // Stays -1 until a language line is read; text lines are refused while it is negative.
    long language = -1;
    while (std::getline(in, line))
    {
        // Counted before blank and comment lines are skipped, so the reported number matches the
        // source file.
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "language")
        {
            if (!(fields >> language) || language < 0 || language >= QAN_LANGUAGE_COUNT)
                return lngFail(lineNumber, line);
            // The subscript is used for its insertion alone: a language with no text lines still
            // gets an entry.
            table.m_mapDataTextByLanguages[s32(language)];
        }
        else if (word == "region")
        {
            long which = -1;
            unsigned long mask = 0;
            if (!(fields >> which >> mask) || which < 0 || which >= QAN_LANGUAGE_COUNT)
                return lngFail(lineNumber, line);
            table.m_supportedLanguage[which] = u32(mask);
        }
        else if (word == "audio")
        {
            unsigned long id = 0, pathId = 0;
            float volume = 0.0f;
            std::string name;
            if (!(fields >> id >> pathId >> volume >> name))
                return lngFail(lineNumber, line);
            // A repeated id reaches the same entry, so the last audio line for it wins.
            QAN::LocAudio& audio = table.m_mapDataAudio[QAN::LocalisationId{u32(id)}];
            audio.m_pathID = u32(pathId);
            audio.m_volume = volume;
            audio.m_basename = name.c_str();
        }
        else if (word == "path")
        {
            std::string path;
            if (!(fields >> path))
                return lngFail(lineNumber, line);
            table.m_vecPathAudio.emplace_back(path.c_str());
        }
        else
        {
            char* end = nullptr;
            const unsigned long id = std::strtoul(word.c_str(), &end, 10);
            // Refuses text before any language line, a word without leading digits, and trailing
            // characters as in "12a". A line of blanks alone also ends here, because its word is
            // empty.
            if (language < 0 || end == word.c_str() || *end != '\0')
                return lngFail(lineNumber, line);
            // Exactly one separator is dropped after the id. "12 Hello" gives textStart 2 and the
            // text from index 3, "Hello"; a bare "12" gives an empty text, and further spaces stay
            // part of the text.
            const size_t textStart = line.find(word) + word.size();
            std::string text = textStart < line.size() ? line.substr(textStart + 1) : std::string();
            table.m_mapDataTextByLanguages[s32(language)][QAN::LocalisationId{u32(id)}].m_text =
                QAN::String8(text.c_str(), u32(text.size()));
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "table")
    {
        std::ifstream in(argv[2]);
        if (!in)
        {
            std::cerr << "lngpack: cannot read " << argv[2] << "\n";
            return 1;
        }
        QAN::Localisation_Template table;
        if (!lngParse(in, table))
            return 1;
        QAN::ArchiveMemory out;
        table.serialize(out);
        // The archive's error state is tested first, so a failed serialisation never creates or
        // truncates the output file.
        return (!out.hasError() && lngWriteArchive(out, argv[3])) ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "default")
    {
        u32 language = u32(std::strtoul(argv[2], nullptr, 10));
        QAN::ArchiveMemory out;
        out.serialize(language);
        return lngWriteArchive(out, argv[3]) ? 0 : 1;
    }
    std::cerr << "usage: lngpack table <source.txt> <out.lng>\n"
                 "       lngpack default <language number> <default.lng>\n";
    return 2;
}
