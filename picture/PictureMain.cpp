// The picture library that quillmar loads for --picture: a bitmap or placeable metafile
// written as PNG, drawn with Qt's GUI library on its offscreen platform, so that it needs
// neither a display nor the widget library.
#include "common/Language.h"
#include "platform/HostNames.h"
#include "viewers/paint/PictureFile.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

void print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Qt's own remarks (a missing runtime folder, font cache notes) are no lines of this
// command's output; its failures still are.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "quillmar: %s\n", qPrintable(message));
}

} // namespace

// The one name the library exports. The request's file is an absolute host path, read
// here (a file that cannot be read is told as such); the return value is the exit status.
extern "C" __attribute__((visibility("default"))) int quillmarPictureMain(const PictureRequest* request,
                                                                          FILE* out, FILE* err) {
    setGermanLanguage(request->german);
    noteGivenByteNames(request->givenByteNames);
    qInstallMessageHandler(quietMessages);
    // The offscreen platform whatever QT_QPA_PLATFORM says: the command never opens a
    // window, and the fonts come from fontconfig as on the desktop.
    static char name[] = "quillmar";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    static int argc = 3;
    QGuiApplication app(argc, argv);

    const PictureDrawing d =
        drawPictureFile(request->file, request->shownFile, request->width, request->height,
                        [err](const QString& face, const QString& used) {
                            print(err, pick("quillmar: Schrift \"%1\" ersetzt durch \"%2\"\n",
                                            "quillmar: font \"%1\" replaced by \"%2\"\n")
                                           .arg(face, used));
                        });
    if (d.end != PictureFileEnd::Drawn) {
        QString message = d.message;
        // The viewers' messages are sentences for a message box; here they are one line.
        if (message.endsWith(QLatin1Char('.'))) message.chop(1);
        print(err, QStringLiteral("quillmar: ") + message + QLatin1Char('\n'));
        return d.end == PictureFileEnd::NoPicture ? 1 : 2;
    }
    if (request->out == QLatin1String("-")) {
        const QByteArray bytes = pngBytes(d.image);
        if (!bytes.isEmpty() &&
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) == size_t(bytes.size()) &&
            std::fflush(out) == 0)
            return 0;
        print(err, pick("quillmar: das PNG kann nicht auf die Standardausgabe geschrieben werden\n",
                        "quillmar: cannot write the PNG to standard output\n"));
        return 2;
    }
    const QString problem = writePngFile(d.image, request->out);
    if (problem.isEmpty()) return 0;
    print(err, pick("quillmar: die PNG-Datei '%1' kann nicht geschrieben werden: %2\n",
                    "quillmar: cannot write the PNG file '%1': %2\n")
                   .arg(request->out, problem));
    return 2;
}
