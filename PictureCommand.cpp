// Loads the picture library for quillmar --picture. The program itself stays on QtCore:
// the library brings Qt's GUI library, for the fonts and painter of the metafiles.
#include "PictureCommand.h"
#include "ProgramLibrary.h"

#include "common/Language.h"
#include "platform/Drives.h"
#include "platform/HostNames.h"

#include <QFile>

#include <dlfcn.h>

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

    const QString path = programLibraryPath(pictureLibraryName);
    // RTLD_LOCAL: the library keeps its own copy of the engine, as the window library.
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    using PictureMain = int (*)(const PictureRequest*, FILE*, FILE*);
    PictureMain pictureMain =
        library != nullptr ? reinterpret_cast<PictureMain>(dlsym(library, "quillmarPictureMain")) : nullptr;
    if (pictureMain == nullptr) {
        const char* reason = dlerror();
        print(err, pick("quillmar: die Bildbibliothek %1 kann nicht geladen werden: %2\n",
                        "quillmar: cannot load the picture library %1: %2\n")
                       .arg(path, reason != nullptr ? QString::fromLocal8Bit(reason)
                                                    : QStringLiteral("quillmarPictureMain is missing")));
        return 2;
    }
    const int status = pictureMain(&request, out, err);
    std::fflush(out);
    std::fflush(err);
    return status;
}
