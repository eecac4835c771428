// Quillmar's start: the command line on QtCore and the engine alone, or the main window,
// whose library (with Qt's GUI, D-Bus, network and sound libraries) is loaded only then.
#include "CommandLine.h"
#include "platform/DisplayCheck.h"
#include "platform/HostNames.h"
#include "ProgramLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

constexpr const char* windowLibraryName = "quillmar-window.so";

int runWindow(int argc, char** argv) {
    const ProgramLibraryEntry library = openProgramLibrary(windowLibraryName, "quillmarWindowMain");
    if (library.entry == nullptr) {
        std::fprintf(stderr, "quillmar: cannot load the window library %s: %s\n",
                     QFile::encodeName(library.path).constData(), library.reason.constData());
        return 2;
    }
    using WindowMain = int (*)(int, char**);
    return reinterpret_cast<WindowMain>(library.entry)(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write must fail with EFBIG, which every writer reports,
    // instead of the signal ending the program with the file half written.
    std::signal(SIGXFSZ, SIG_IGN);
    // Decoded as file names are, so that a folder or pattern given in Latin-1 bytes keeps
    // them (Qt's own argument list would turn such bytes into U+FFFD).
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << decodeHostArgument(QByteArray(argv[i]));
    // The listing on standard output must run where there is no display at all, so it
    // never creates the widget application.
    if (isCommandLineMode(arguments) ||
        (isOrphansWindowMode(arguments) && !displayAvailable(displayEnvironment(arguments)))) {
        // --picture draws in the picture library, which makes Qt's GUI application object
        // itself; there can be only one.
        std::optional<QCoreApplication> app;
        if (!isPictureMode(arguments)) app.emplace(argc, argv);
        return runCommandLine(arguments, stdout, stderr);
    }
    if (const int bad = checkWindowArguments(arguments, stderr)) return bad;
    if (!displayAvailable(displayEnvironment(arguments))) return reportNoDisplay(arguments, stderr);
    return runWindow(argc, argv);
}
