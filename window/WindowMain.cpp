// The window mode of quillmar: the main window with its single-instance check, data
// exchange and sound output. Built as the window library that the quillmar program loads
// only when it opens the window, so that the command line never loads the GUI libraries.
#include "common/Language.h"
#include "listing/Orphans.h"
#include "listing/window/MainWindow.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/HostNames.h"
#include "platform/window/QtWaveOutput.h"
#include "platform/window/WidgetSeam.h"

#include <QApplication>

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

// The one name the library exports; quillmar calls it with its own argc and argv.
extern "C" __attribute__((visibility("default"))) int quillmarWindowMain(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << decodeHostPath(QByteArray(argv[i]));
    QApplication app(argc, argv);
    const QString prefix = prefixArgument(arguments);
    if (!prefix.isEmpty()) {
        if (!statPath(absoluteHostPath(prefix)).isDirectory) {
            // The settings that may choose another language lie in the prefix.
            useDesktopLanguage();
            std::fprintf(stderr, "%s", prefixMissingText(prefix).toUtf8().constData());
            return 2;
        }
        setPrefixOverride(absoluteHostPath(prefix));
    }
    detectLanguage();
    installWidgetSeam();
    quietSoundServerMessages();
    QtWaveOutput sound;
    setWaveOutput(&sound);
    // --orphans DIR...: the folders are checked before the window opens, as the command
    // line checks them.
    QStringList orphanFolders;
    QStringList remaining; // the words QApplication has left: its own options are gone
    for (int i = 0; i < argc; ++i)
        remaining << decodeHostPath(QByteArray(argv[i]));
    if (const std::optional<QStringList> folders = orphanWindowFolders(remaining)) {
        const FolderArguments f = folderArguments(*folders);
        if (!f.error.isEmpty()) {
            std::fprintf(stderr, "quillmar: %s\n", f.error.toUtf8().constData());
            return 2;
        }
        orphanFolders = f.dosPaths;
    }
    MainWindow window(arguments);
    window.setOrphanFolders(orphanFolders);
    if (!window.start()) {
        // Another Quillmar of the user answered and came forward; it keeps its own listing,
        // so a request for the unused libraries would be lost without a word.
        if (!orphanFolders.isEmpty()) {
            std::fprintf(stderr, "%s\n",
                         pick("quillmar: Quillmar läuft schon; sein Fenster ist nach vorn geholt. Die "
                              "unbenutzten Bibliotheken listet ein neues Fenster erst, wenn jenes "
                              "geschlossen ist; --orphans --json gibt sie hier aus.",
                              "quillmar: Quillmar is already running and its window was brought "
                              "forward. A new window lists the unused libraries only once that one is "
                              "closed; --orphans --json prints them here.")
                             .toUtf8()
                             .constData());
            return 1;
        }
        return 0;
    }
    // The start dialog's Exit! has already closed the window.
    if (!window.isVisible()) return 0;
    const int status = app.exec();
    setWaveOutput(nullptr);
    return status;
}
