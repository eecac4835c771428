// Quillmar's start: the command-line listing without a display, or the main window.
#include "common/Language.h"
#include "listing/CommandLine.h"
#include "listing/MainWindow.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/HostNames.h"
#include "platform/QtWaveOutput.h"
#include "platform/WidgetSeam.h"

#include <QApplication>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

// "--prefix DIR" or "--prefix=DIR"; empty when not given.
QString prefixArgument(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a.startsWith(QStringLiteral("--prefix="))) return a.mid(9);
        if (a == QStringLiteral("--prefix") && i + 1 < arguments.size()) return arguments[i + 1];
    }
    return QString();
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
        arguments << decodeHostPath(QByteArray(argv[i]));
    // The listing on standard output must run where there is no display at all, so it
    // never creates the widget application.
    if (isCommandLineMode(arguments)) {
        QCoreApplication app(argc, argv);
        return runCommandLine(arguments, stdout, stderr);
    }

    QApplication app(argc, argv);
    const QString prefix = prefixArgument(arguments);
    if (!prefix.isEmpty()) {
        if (!statPath(absoluteHostPath(prefix)).isDirectory) {
            std::fprintf(stderr, "quillmar: the prefix folder '%s' does not exist\n", qPrintable(prefix));
            return 2;
        }
        setPrefixOverride(absoluteHostPath(prefix));
    }
    detectLanguage();
    installWidgetSeam();
    QtWaveOutput sound;
    setWaveOutput(&sound);
    MainWindow window(arguments);
    if (!window.start()) return 0;
    // The start dialog's Exit! has already closed the window.
    if (!window.isVisible()) return 0;
    const int status = app.exec();
    setWaveOutput(nullptr);
    return status;
}
