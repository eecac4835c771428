// Loads the picture library for quillmar --picture. The program itself stays on QtCore:
// the library brings Qt's GUI library, for the fonts and painter of the metafiles.
#include "PictureCommand.h"
#include "ProgramLibrary.h"

#include "common/Language.h"
#include "platform/Drives.h"
#include "platform/HostNames.h"

#include <QFile>

namespace {

constexpr const char* pictureLibraryName = "quillmar-picture.so";

void print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

int runPictureCommand(PictureRequest request, FILE* out, FILE* err) {
    request.german = germanLanguage();
    request.givenByteNames = givenByteNames();
    // The library has its own copy of the engine without the prefix: it gets the file's
    // host path.
    if (isDosPath(request.file)) {
        const std::optional<QString> host = hostPathOf(request.file);
        if (!host) {
            print(err, pick("quillmar: die Datei '%1' liegt auf keinem Laufwerk\n",
                            "quillmar: the file '%1' is on no drive\n")
                           .arg(request.shownFile));
            return 2;
        }
        request.file = *host;
    }
    request.file = absoluteHostPath(request.file);
    std::fflush(out);
    std::fflush(err);

    const ProgramLibraryEntry library = openProgramLibrary(pictureLibraryName, "quillmarPictureMain");
    if (library.entry == nullptr) {
        print(err, pick("quillmar: die Bildbibliothek %1 kann nicht geladen werden: %2\n",
                        "quillmar: cannot load the picture library %1: %2\n")
                       .arg(library.path, QString::fromLocal8Bit(library.reason)));
        return 2;
    }
    using PictureMain = int (*)(const PictureRequest*, FILE*, FILE*);
    const int status = reinterpret_cast<PictureMain>(library.entry)(&request, out, err);
    std::fflush(out);
    std::fflush(err);
    return status;
}
