// quillmar --list: one listing with the same engine as the main window, printed on
// standard output as the clipboard text (LF line ends, UTF-8) or as JSON.
#include "listing/CommandLine.h"

#include "common/Language.h"
#include "common/Paths.h"
#include "listing/ExportText.h"
#include "listing/Listing.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/HostNames.h"
#include "platform/Regional.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct Options {
    bool modules = false;
    bool json = false;
    QString lang; // "de", "en" or empty
    QString prefix;
    QStringList positional;
};

// The reason the first failed write gave (EFBIG past a file-size limit, ENOSPC), which
// a later flush no longer knows.
int firstWriteError = 0;

void print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) != size_t(bytes.size()) &&
        firstWriteError == 0)
        firstWriteError = errno;
}

// The exit code, unless what went to `out` did not reach it: a listing that was lost on
// the way (a full disk, a closed pipe) is no success.
int finish(FILE* out, FILE* err, int code) {
    errno = 0;
    if (std::fflush(out) == 0 && !std::ferror(out)) return code;
    const int error = firstWriteError != 0 ? firstWriteError : errno;
    print(err, pick("quillmar: die Liste kann nicht geschrieben werden: ",
                    "quillmar: cannot write the listing: ") +
                   QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO)) + "\n");
    return 2;
}

QString usageText() {
    return pick(
        "Aufruf: quillmar --list [--modules] [--lang de|en] [--json] [--prefix ORDNER] [--] "
        "[VERZEICHNIS] [MUSTER]",
        "usage: quillmar --list [--modules] [--lang de|en] [--json] [--prefix DIR] [--] [DIR] [PATTERN]");
}

// A valid --lang before "--", wherever it stands; empty when there is none.
QString languageArgument(const QStringList& args) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--")) break;
        QString value;
        if (a.startsWith(QLatin1String("--lang=")))
            value = a.mid(7);
        else if (a == QLatin1String("--lang") && i + 1 < args.size())
            value = args[i + 1];
        if (value == QLatin1String("de") || value == QLatin1String("en")) return value;
    }
    return QString();
}

// The language of the messages about the command line itself: --lang, else the host
// locale. The prefix's settings are not read for them, since the prefix is still unchecked
// and reading the default one would create it.
void useCommandLineLanguage(const QStringList& args) {
    const QString lang = languageArgument(args);
    if (!lang.isEmpty()) {
        setGermanLanguage(lang == QLatin1String("de"));
        return;
    }
    const RegionalSettings host = hostRegionalSettings(
        qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_NUMERIC"), qEnvironmentVariable("LC_TIME"),
        qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG"));
    setGermanLanguage(host.sLanguage == QLatin1String("deu"));
}

// Parses the words after the program name; an error text when they are off. A word
// that looks like an option but is none is refused rather than taken for a directory,
// so that a mistyped switch never lists the wrong place; "--" lets a directory or
// pattern that starts with "-" through.
QString parse(const QStringList& args, Options& o) {
    bool optionsEnded = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (optionsEnded) {
            o.positional.append(a);
            continue;
        }
        auto value = [&](QString& into) -> bool {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "--list") continue;
        if (a == "--modules")
            o.modules = true;
        else if (a == "--json")
            o.json = true;
        else if (a == "--lang" || a.startsWith("--lang=")) {
            if (a.startsWith("--lang="))
                o.lang = a.mid(7);
            else if (!value(o.lang))
                return pick("--lang braucht de oder en", "--lang needs de or en");
            if (o.lang != "de" && o.lang != "en")
                return pick("unbekannte Sprache '", "unknown language '") + o.lang +
                       pick("' (de oder en)", "' (de or en)");
        } else if (a == "--prefix" || a.startsWith("--prefix=")) {
            if (a.startsWith("--prefix="))
                o.prefix = a.mid(9);
            else if (!value(o.prefix))
                return pick("--prefix braucht einen Ordner", "--prefix needs a folder");
            if (o.prefix.isEmpty()) return pick("--prefix braucht einen Ordner", "--prefix needs a folder");
        } else if (a.startsWith('-')) {
            return pick("unbekannte Option ", "unknown option ") + a;
        } else {
            o.positional.append(a);
        }
    }
    // The loaded modules are one list of their own: a directory or pattern beside them
    // would be silently ignored.
    if (o.modules && !o.positional.isEmpty())
        return pick("--modules nimmt kein Verzeichnis und kein Muster: ",
                    "--modules takes no directory or pattern: ") +
               o.positional.join(' ');
    if (o.positional.size() > 2)
        return pick("zu viele Argumente: ", "too many arguments: ") + o.positional.mid(2).join(' ');
    return QString();
}

QString directoryMissing(const QString& dir) {
    return pick("quillmar: das Verzeichnis '", "quillmar: the directory '") + dir +
           pick("' existiert nicht\n", "' does not exist\n");
}

QJsonObject factsObject(const FileFacts& f) {
    QJsonObject o;
    o["number"] = f.number;
    o["marker"] = f.marker;
    o["sizeText"] = f.sizeText;
    o["name"] = f.name;
    o["version"] = f.version;
    o["moduleName"] = f.moduleName;
    o["description"] = f.description;
    o["path"] = f.path;
    o["hostPath"] = f.hostPath;
    o["kind"] = f.kind;
    o["size"] = double(f.size);
    return o;
}

} // namespace

bool isCommandLineMode(const QStringList& arguments) {
    // After "--" a word "--list" is a directory or pattern, not the switch.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--")) return false;
        if (arguments[i] == QLatin1String("--list")) return true;
    }
    return false;
}

int runCommandLine(const QStringList& arguments, FILE* out, FILE* err) {
    useCommandLineLanguage(arguments);
    Options o;
    const QString error = parse(arguments, o);
    if (!error.isEmpty()) {
        print(err, "quillmar: " + error + "; " + usageText() + "\n");
        return 2;
    }
    if (!o.prefix.isEmpty()) {
        if (!statPath(absoluteHostPath(o.prefix)).isDirectory) {
            print(err, pick("quillmar: der Präfix-Ordner '", "quillmar: the prefix folder '") + o.prefix +
                           pick("' existiert nicht\n", "' does not exist\n"));
            return 2;
        }
        setPrefixOverride(absoluteHostPath(o.prefix));
    }
    // The listing speaks the language the window would: the settings, WIN.INI, the host.
    setGermanLanguage(false);
    detectLanguage();
    if (!o.lang.isEmpty()) setGermanLanguage(o.lang == "de");

    ListingRequest rq;
    rq.modulesMode = o.modules;
    if (!o.modules) {
        QString dir = o.positional.value(0);
        if (dir.isEmpty()) {
            dir = systemDirectory();
        } else if (!isDosPath(dir)) {
            // Host paths keep their bytes: a folder named in Latin-1 is found as it is.
            const QString host = absoluteHostPath(dir);
            if (!statPath(host).isDirectory) {
                print(err, directoryMissing(dir));
                return 2;
            }
            dir = dosPathOf(host);
            if (dir.isEmpty()) {
                print(err,
                      pick("quillmar: das Verzeichnis '", "quillmar: the directory '") + host +
                          pick("' liegt auf keinem Laufwerk\n", "' cannot be reached through a drive\n"));
                return 2;
            }
        }
        if (isDosPath(dir) && driveNotReady(dir[0].toUpper())) {
            print(err, pick("quillmar: Laufwerk ", "quillmar: drive ") + dir.left(2).toUpper() +
                           pick(" ist nicht bereit\n", " is not ready\n"));
            return 2;
        }
        if (!directoryExists(dir)) {
            print(err, directoryMissing(dir));
            return 2;
        }
        rq.directory = dir;
        if (o.positional.size() > 1) rq.pattern = o.positional[1];
    }

    ListingEngine engine;
    const ListingResult r = engine.run(rq);
    if (r.directoryUnreadable && r.entryCount() == 0) {
        print(err, "quillmar: " + r.notFoundMessage + "\n");
        return 2;
    }
    if (r.nothingFound || r.entryCount() == 0) {
        print(err,
              r.nothingFound
                  ? r.notFoundMessage + "\n"
                  : QString(o.modules ? pick("Keine geladenen Module gefunden.", "No loaded modules found.")
                                      : pick("Keine Datei mehr vorhanden.", "No file is left.")) +
                        "\n");
        if (o.json) print(out, "[]\n");
        return finish(out, err, 1);
    }
    if (o.json) {
        QJsonArray array;
        for (const FileFacts& f : r.facts)
            array.append(factsObject(f));
        print(out, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
    } else {
        QString text = clipboardText(windowTitleText(), r.locationLine, r.lines);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        print(out, text);
    }
    return finish(out, err, 0);
}
