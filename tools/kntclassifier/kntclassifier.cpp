// kntclassifier: makes, trains, inspects and tries move classifiers.
//
//   kntclassifier write DESCRIPTION OUT        description text -> classifier
//   kntclassifier dump CLASSIFIER              classifier -> description text
//   kntclassifier train DESCRIPTION RECORDING OUT [--remote N] [--start SECONDS]
//       means (and "energies measured") taken from the remote's readings
//   kntclassifier score CLASSIFIER RECORDING [--remote N] [--start SECONDS]
//       [--default-low L] [--default-high H] [--tolerance T] [--shake-ratio R]
//       prints distance, score, energies, shake and direction results; the
//       options default to the game's scoring values (0.8, 3.0, 0.05, 0.6)
//
// Descriptions are documented in ClassifierDescription.h; recordings are
// remote recordings (qk_remote_script makes them from a script).

#include "tools/kntclassifier/ClassifierDescription.h"
#include "tools/kntclassifier/ClassifierScoring.h"

#include "platform/remote/RemoteRecording.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace kntclassifier;

namespace
{

// Returns 2 where fail returns 1, so a script can tell a wrong call from work that failed.
int usage()
{
    std::fprintf(stderr, "usage: kntclassifier write DESCRIPTION OUT\n"
                         "       kntclassifier dump CLASSIFIER\n"
                         "       kntclassifier train DESCRIPTION RECORDING OUT [--remote N] [--start SECONDS]\n"
                         "       kntclassifier score CLASSIFIER RECORDING [--remote N] [--start SECONDS]\n"
                         "                     [--default-low L] [--default-high H] [--tolerance T]"
                         " [--shake-ratio R]\n"
                         "       (score defaults to the game's values: low 0.8, high 3.0, tolerance 0.05,"
                         " shake ratio 0.6)\n");
    return 2;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "kntclassifier: %s\n", message.c_str());
    return 1;
}

// Shared by train and score; the scoring part can only be changed from the command line by score.
struct MoveOptions
{
    u32 remote = 0;
    // Seconds on the recording's own clock, at which the progress of the move is 0.
    double start = 0.0;
    ScoreOptions score;
};

// The whole argument has to be a number, so "2s" is refused. The test of the first character is
// needed for an empty argument, where strtod stops at once on the terminating zero and would look
// successful.
bool parseNumber(const char* text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return *text && end && *end == '\0';
}

// Reads name and value in pairs from the given index on. With scoring false, the four score
// options count as unknown, so train refuses "--default-low" rather than ignoring it.
bool parseOptions(int argc, char** argv, int first, MoveOptions& options, bool scoring)
{
    for (int i = first; i < argc; i += 2)
    {
        double value = 0.0;
        // A name without a value after it fails here, before argv is read past its last argument.
        if (i + 1 >= argc || !parseNumber(argv[i + 1], value))
            return false;
        const std::string name = argv[i];
        // The range tests stand before the cast because converting a negative or too large double
        // to an unsigned integer is undefined. The comparison after it refuses fractions: 1.5
        // becomes 1 and no longer matches, and the chain ends in false.
        if (name == "--remote" && value >= 0 && value < 4 && value == static_cast<u32>(value))
            options.remote = static_cast<u32>(value);
        else if (name == "--start")
            options.start = value;
        else if (scoring && name == "--default-low")
            options.score.defaultLow = static_cast<f32>(value);
        else if (scoring && name == "--default-high")
            options.score.defaultHigh = static_cast<f32>(value);
        else if (scoring && name == "--tolerance")
            options.score.directionTolerance = static_cast<f32>(value);
        else if (scoring && name == "--shake-ratio")
            options.score.shakeRatio = static_cast<f32>(value);
        else
            return false;
    }
    return true;
}

// The parser looks at the bytes in place through a string_view, so the vector has to live until it
// returns.
bool loadDescription(const char* path, ClassifierDescription& out, std::string& error)
{
    std::vector<u8> text;
    if (!readFile(path, text, error))
        return false;
    // The path is added only to parse errors, which name just a line; the message from readFile
    // already contains it.
    if (!parseDescription(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), out, error))
        return error = std::string(path) + ": " + error, false;
    return true;
}

// The duration comes from the move's description, not from the recording, and decides how much of
// the recording after the start is used.
bool loadReadings(const char* path, const MoveOptions& options, f32 duration, std::vector<MoveReading>& out,
                  std::string& error)
{
    remote::Recording recording;
    remote::RecordingError recordingError;
    if (!remote::loadRecordingFile(path, recording, recordingError))
        return error = std::string(path) + ": " + recordingError.describe(), false;
    return readingsFromRecording(recording, options.remote, options.start, duration, out, error);
}

} // namespace

int main(int argc, char** argv)
{
    // The shortest valid call is dump with one file, which makes three arguments including the
    // program name.
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    std::string error;

    if (command == "write" && argc == 4)
    {
        ClassifierDescription description;
        std::vector<u8> bytes;
        // The chain stops at the first step that fails, and that step has set the message. The
        // output file is opened last, so a faulty description does not touch an existing one.
        if (!loadDescription(argv[2], description, error) || !writeClassifier(description, bytes, error) ||
            !writeFile(argv[3], bytes, error))
            return fail(error);
        return 0;
    }
    if (command == "dump" && argc == 3)
    {
        std::vector<u8> bytes;
        ClassifierDescription description;
        if (!readFile(argv[2], bytes, error) || !readClassifier(bytes, description, error))
            return fail(std::string(argv[2]) + ": " + error);
        std::fputs(describe(description).c_str(), stdout);
        return 0;
    }
    // Indexes 2 to 4 are the fixed arguments, so options start at 5.
    if (command == "train" && argc >= 5)
    {
        MoveOptions options;
        // A bad option ends the call before a file is read or written.
        if (!parseOptions(argc, argv, 5, options, false))
            return usage();
        ClassifierDescription description, trained;
        std::vector<MoveReading> readings;
        std::vector<u8> bytes;
        // The order is fixed by the data: the description supplies the duration for cutting the
        // readings, these supply the means, and the result is serialized in full before the output
        // file is opened.
        if (!loadDescription(argv[2], description, error) ||
            !loadReadings(argv[3], options, description.duration, readings, error) ||
            !trainClassifier(description, readings, trained, error) || !writeClassifier(trained, bytes, error) ||
            !writeFile(argv[4], bytes, error))
            return fail(error);
        return 0;
    }
    // Only two fixed arguments here, so options start at 4.
    if (command == "score" && argc >= 4)
    {
        MoveOptions options;
        if (!parseOptions(argc, argv, 4, options, true))
            return usage();
        std::vector<u8> bytes;
        ClassifierDescription description;
        std::vector<MoveReading> readings;
        ScoreReport report;
        // The description is read only for its duration; scoring works on the original bytes.
        // Failing here also refuses a malformed classifier before the recording is loaded.
        if (!readFile(argv[2], bytes, error) || !readClassifier(bytes, description, error))
            return fail(std::string(argv[2]) + ": " + error);
        // No path is added to these messages, because a recording that fails to load already names
        // its file.
        if (!loadReadings(argv[3], options, description.duration, readings, error) ||
            !scoreReadings(bytes, readings, options.score, report, error))
            return fail(error);
        std::fputs(formatReport(report).c_str(), stdout);
        return 0;
    }
    // Reached by an unknown command or a known one with the wrong number of arguments.
    return usage();
}
