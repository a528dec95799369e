#pragma once

// The manifest of an installed content: one line per file,
//   <size in bytes> <SHA-256, 64 lower-case hex digits> <path inside the content>
// sorted by path, '/' between names. It lives beside the content's directory
// as "<index>.manifest" and is written only once the copy it describes has
// been read back; a copy that does not match its manifest is corrupted.
//
// Manifests come from cards and downloads, so the reader refuses anything it
// does not expect: parent or absolute paths, control bytes, over-long names
// or lines, duplicate paths, sizes past 4 GiB, more than 4,096 files.

#include "core/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace cnt
{

struct ManifestEntry
{
    std::string path;
    u64 size = 0;
    std::string sha256;

    bool operator==(const ManifestEntry&) const = default;
};

enum ManifestError
{
    Manifest_Ok = 0,
    Manifest_Malformed,  // not lines of the form above
    Manifest_BadPath,    // a path that could leave the content or is not plain
    Manifest_TooLarge,   // too many files, too long, a size past the limit
    Manifest_Mismatch,   // the directory's files differ from the manifest
    Manifest_Unreadable, // a file of the directory could not be read, or is a link
};

inline constexpr u32 MANIFEST_MAX_FILES = 4096;
inline constexpr u32 MANIFEST_MAX_TEXT = 1024 * 1024;

ManifestError parseManifest(std::string_view text, std::vector<ManifestEntry>& out);
std::string formatManifest(const std::vector<ManifestEntry>& entries);
// The manifest of a directory as it is now (sums read from every file).
ManifestError buildManifest(const std::string& dir, std::vector<ManifestEntry>& out);
// The directory holds exactly the manifest's files with their sizes and,
// when asked, their sums.
ManifestError checkManifest(const std::string& dir, const std::vector<ManifestEntry>& entries, bool sums);

enum InstallResult
{
    Install_Done = 0,
    Install_Failed,  // a step failed; the older target, if any, is kept
    Install_Stopped, // `goOn` said no before anything was moved
};
// Puts a checked copy in place: the directory `staged`, beside `target`,
// becomes `target` with "<target>.manifest" written beside it; an older
// `target` goes only once the new one is in place. `goOn` is asked once the
// manifest is written, just before the first move. `staged` is left to the
// caller when the result is not Install_Done.
InstallResult installStaged(const std::string& staged, const std::string& target,
                            const std::vector<ManifestEntry>& entries, bool (*goOn)(void*), void* context);

} // namespace cnt
