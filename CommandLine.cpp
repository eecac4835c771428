// quillmar --list: one listing with the same engine as the main window, printed on
// standard output as the clipboard text (LF line ends, UTF-8) or as JSON Lines (one
// object per file); quillmar --copies: the search for other copies of the details window,
// printed as its Copy List report or as one JSON object per copy and line.
#include "CommandLine.h"

#include "OrphansCommand.h"
#include "PictureCommand.h"

#include "common/JsonLines.h"
#include "common/Language.h"
#include "common/Paths.h"
#include "common/SystemTexts.h"
#include "details/CopiesSearch.h"
#include "details/IconsCommand.h"
#include "listing/Catalogue.h"
#include "listing/ExportText.h"
#include "listing/Listing.h"
#include "listing/Orphans.h"
#include "platform/DllOverrides.h"
#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/HostNames.h"
#include "platform/ShownText.h"
#include "viewers/VersionInfoData.h"

#include <QJsonObject>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <tuple>

namespace {

struct Options {
    bool modules = false;
    bool json = false;
    QString lang; // "de", "en" or empty
    QString prefix;
    // The words that are no options, in the order given. What they mean depends on the mode: parse
    // takes a mode's operand off the front, and for a listing the first is the directory and the
    // second the pattern.
    QStringList positional;
    bool list = false;
    bool copies = false;
    QString copiesName;
    bool copiesNameGiven = false; // --copies=NAME
    QString drives;               // --drives, empty for the default
    bool drivesGiven = false;
    bool versionInfo = false;
    QString versionFile;
    bool versionFileGiven = false; // --version-info=FILE
    bool picture = false;
    QString pictureFile;
    bool pictureFileGiven = false; // --picture=FILE
    QString png;
    bool pngGiven = false;
    QString width, height; // as given; checked once the words are read
    bool widthGiven = false, heightGiven = false;
    bool icons = false;
    QString iconsSource;
    bool iconsSourceGiven = false; // --icons=FILE
    QString outDir;
    bool outGiven = false;
    bool orphans = false;
    bool recursive = false;        // --list --recursive: every folder below DIR
    bool hash = false;             // --list --hash: each file's SHA-256
};

// The reason the first failed write gave (EFBIG past a file-size limit, ENOSPC), which
// a later flush no longer knows.
int firstWriteError = 0;

// Writes the bytes as they are and tells whether the stream took them whole. errno is read
// straight after the failed fwrite, since later calls may overwrite it, and a later failure does
// not replace the first reason, which finish shows.
bool printBytes(FILE* stream, const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size())) return true;
    if (firstWriteError == 0) firstWriteError = errno;
    return false;
}

// The result of the write is dropped on purpose of keeping callers short: a failure stays in the
// stream's error flag and in firstWriteError, and finish looks at both. Whoever prints to the
// output therefore has to end with finish.
void print(FILE* stream, const QString& text) {
    printBytes(stream, text.toUtf8());
}

// The exit code, unless what went to `out` did not reach it: a listing that was lost on
// the way (a full disk, a closed pipe) is no success.
int finish(FILE* out, FILE* err, int code) {
    // Cleared first, so that a value left by some earlier call is not taken for the reason the
    // flush failed.
    errno = 0;
    // Both tests are needed. Short output may sit in the stream's buffer until this flush, so its
    // failure shows here first; a write that failed earlier leaves the error flag set even when
    // nothing remains to flush.
    if (std::fflush(out) == 0 && !std::ferror(out)) return code;
    // The reason of the first failed write comes before that of the flush. When neither gave one,
    // the message below falls back to EIO rather than showing the text for error 0.
    const int error = firstWriteError != 0 ? firstWriteError : errno;
    print(err, pick("quillmar: die Liste kann nicht geschrieben werden: ",
                    "quillmar: cannot write the listing: ") +
                   systemErrorText(error != 0 ? error : EIO) + "\n");
    // Replaces the code handed in, so that a listing that found files (0) and one that found none
    // (1) both end as 2 when their output was lost.
    return 2;
}

// The forms of the command, in German and English: the short usage after a bad option
// and the synopsis of --help (and so of the manual page made from it) are built from them.
struct CommandForm {
    // One form in both languages. The pair has to be kept in step by hand, as formText takes
    // whichever belongs to the language in force at the call.
    const char* german;
    const char* english;
};
// The order counts: windowForm is the last index, 6 for these seven entries, and helpText puts
// that form on the first usage line. A new mode therefore goes in before the window's form; added
// behind it, it would take the place of the window in --help.
const CommandForm commandForms[] = {
    {"quillmar --list [--modules] [--recursive] [--hash] [--lang de|en] [--json] [--prefix ORDNER] [--] "
     "[VERZEICHNIS] [MUSTER]",
     "quillmar --list [--modules] [--recursive] [--hash] [--lang de|en] [--json] [--prefix DIR] [--] [DIR] "
     "[PATTERN]"},
    {"quillmar --copies NAME [--drives LISTE] [--lang de|en] [--json] [--prefix ORDNER]",
     "quillmar --copies NAME [--drives LIST] [--lang de|en] [--json] [--prefix DIR]"},
    {"quillmar --version-info DATEI [--lang de|en] [--json] [--prefix ORDNER]",
     "quillmar --version-info FILE [--lang de|en] [--json] [--prefix DIR]"},
    {"quillmar --icons DATEI|VERZEICHNIS --out ORDNER [--lang de|en] [--json] [--prefix ORDNER]",
     "quillmar --icons FILE|DIR --out OUTDIR [--lang de|en] [--json] [--prefix DIR]"},
    {"quillmar --picture DATEI --png AUSGABE [--width B | --height H] [--lang de|en] [--prefix ORDNER]",
     "quillmar --picture FILE --png OUT [--width W | --height H] [--lang de|en] [--prefix DIR]"},
    {"quillmar --orphans [--lang de|en] [--json] [--prefix ORDNER] [--] VERZEICHNIS...",
     "quillmar --orphans [--lang de|en] [--json] [--prefix DIR] [--] DIR..."},
    {"quillmar [/NO3D] [--prefix ORDNER] [Qt-Optionen]", "quillmar [/NO3D] [--prefix DIR] [Qt options]"},
};
// The form of the window, the last one, which --help gives first.
constexpr int windowForm = int(std::size(commandForms)) - 1;

QString formText(const CommandForm& form) {
    return pick(form.german, form.english);
}

// Joins the forms into one line for the end of an error message. The language is looked up at the
// moment of the call, so useCommandLineLanguage has to have run before.
QString usageText() {
    QStringList forms;
    for (const CommandForm& form : commandForms)
        forms << formText(form);
    return pick("Aufruf: ", "usage: ") + forms.join(pick(" oder ", " or "));
}

// What --help prints: every form of the command, then every mode and option with what it
// does. The manual page is made from this text: the usage lines, the paragraphs, and the
// headed lists of two-space-indented entries.
QString helpText() {
    // The window's form goes on the line with the heading, and the loop below leaves it out, so
    // that it does not appear twice.
    const QString window = formText(commandForms[windowForm]);
    QString text = pick("Aufruf: ", "usage: ") + window + "\n";
    // As many blanks as the heading is long, 8 for "Aufruf: " and 7 for "usage: ", so that the
    // other forms line up below the first one in both languages.
    const QString indent(pick("Aufruf: ", "usage: ").size(), ' ');
    for (int i = 0; i < int(std::size(commandForms)); ++i)
        if (i != windowForm) text += indent + formText(commandForms[i]) + "\n";
    // This line is written out here because --help and --version are not among commandForms; the
    // short usage of usageText goes without them.
    text += indent + "quillmar --help | --version\n\n";
    // The two texts are separate literals, so a changed option has to be changed in both. The
    // range 1 to 16384 is spelled out in them, whereas parse builds its messages from
    // maxScaledSide: a change of that constant has to be carried over here by hand.
    return text +
           pick("Quillmar erfasst Windows-Programme, -Bibliotheken, -Treiber und -Schriften (Wine-\n"
                "Präfixe, Emulator-Laufwerke, Software-Archive) und hilft, die nicht mehr gebrauchten\n"
                "zu entfernen. Ohne Modus öffnet quillmar das Hauptfenster, das eine Anzeige braucht;\n"
                "die Modi geben auf der Standardausgabe aus und brauchen keine.\n"
                "\n"
                "Modi:\n"
                "  --list               listet die Dateien von VERZEICHNIS, die zu MUSTER passen:\n"
                "                       VERZEICHNIS ist ein DOS-Pfad (C:\\WINDOWS) oder ein Pfad des\n"
                "                       Rechners, Vorgabe das Systemverzeichnis; MUSTER ein oder\n"
                "                       mehrere DOS-Muster, mit \";\" verbunden, Vorgabe *.dll\n"
                "  --copies NAME        sucht auf den Laufwerken nach Kopien der Datei NAME und gibt\n"
                "                       die Kopienliste aus (auch --copies=NAME)\n"
                "  --version-info DATEI  gibt die Versionsinformation von DATEI aus (auch\n"
                "                       --version-info=DATEI)\n"
                "  --picture DATEI      schreibt das Bitmap oder Metafile DATEI als PNG, wie seine\n"
                "                       Vorschau es zeigt, ohne Anzeige (auch --picture=DATEI);\n"
                "                       für eine Schrift, die der Desktop nicht hat, nennt eine Zeile\n"
                "                       auf der Fehlerausgabe die Ersatzschrift\n"
                "  --icons DATEI|VERZEICHNIS  schreibt jede Symbolgruppe der NE-, PE- und .ICO-\n"
                "                       Dateien (eine DATEI oder jede Datei eines VERZEICHNISSES, nach\n"
                "                       ihrem Inhalt) als .ico-Datei mit allen Bildern und als .png mit\n"
                "                       dem Bild des Detailfensters nach --out, mit manifest.txt (mit\n"
                "                       --json manifest.json); auch --icons=DATEI\n"
                "  --orphans VERZEICHNIS...  listet die Bibliotheken der Verzeichnisse (nicht ihrer\n"
                "                       Unterverzeichnisse), die keine Datei dort über ihre\n"
                "                       Importtabellen, verzögerten Importe, Weiterleitungen oder\n"
                "                       NE-Modulverweise nennt; die Verweise aller Verzeichnisse zählen\n"
                "                       zusammen, nur direkte, auch die einer selbst unbenutzten\n"
                "                       Bibliothek. Eine zur Laufzeit über ihren Namen geladene\n"
                "                       Bibliothek (LoadLibrary) wird nicht erkannt; dieser Hinweis\n"
                "                       steht auf der Standardfehlerausgabe. Mit Anzeige und ohne\n"
                "                       --json öffnet das Hauptfenster mit genau diesen Dateien\n"
                "                       (läuft Quillmar schon, kommt nur sein Fenster nach vorn:\n"
                "                       Rückgabewert 1)\n"
                "  --help, -h           gibt diese Hilfe aus\n"
                "  --version            gibt die Version aus\n"
                "\n"
                "Optionen:\n"
                "  --modules            mit --list: die geladenen Module statt der Dateien\n"
                "  --recursive          mit --list: jeder Ordner unter VERZEICHNIS und es selbst, ein\n"
                "                       Block je Ordner (mit --json ein Objekt je Datei mit folder\n"
                "                       und den Versionsangaben jeder Übersetzung); ein Ordner, der\n"
                "                       nicht gelesen werden kann, wird auf der Fehlerausgabe genannt\n"
                "                       und übersprungen\n"
                "  --hash               mit --list: die SHA-256-Prüfsumme jeder Datei (eine Spalte\n"
                "                       mehr, mit --json sha256)\n"
                "  --drives LISTE       mit --copies: die Laufwerke der Suche, Buchstaben (c, D:)\n"
                "                       oder all, net, local, removable, fixed, getrennt durch \",\"\n"
                "                       oder Leerzeichen (Vorgabe: fixed)\n"
                "  --out ORDNER         mit --icons: der Ordner für die Dateien, angelegt, wenn er\n"
                "                       fehlt (nicht seine Eltern); auch --out=ORDNER\n"
                "  --json               JSON Lines statt Text: ein Objekt je Zeile (je Datei, je\n"
                "                       Kopie); Windows-Dateien mit ihrer Herkunft (origin) und dem\n"
                "                       DLL-Override des Präfixes (override)\n"
                "  --png AUSGABE        mit --picture: die PNG-Datei, die geschrieben wird (\"-\": die\n"
                "                       Standardausgabe); erst vollständig ersetzt sie eine alte\n"
                "  --width B            mit --picture: B Bildpunkte breit, die Höhe im\n"
                "                       Seitenverhältnis (1 bis 16384; Vorgabe: die eigene Größe)\n"
                "  --height H           mit --picture: H Bildpunkte hoch, die Breite im\n"
                "                       Seitenverhältnis (1 bis 16384; nicht mit --width)\n"
                "  --lang de|en         die Sprache der Ausgabe, Deutsch oder Englisch (Vorgabe: die\n"
                "                       Einstellungen des Präfixes, WIN.INI, die Sprache des Desktops)\n"
                "  --prefix ORDNER      der Präfix-Ordner mit den Laufwerken in dosdevices/ (Vorgabe:\n"
                "                       $QUILLMAR_PREFIX, $WINEPREFIX, ~/.wine, Quillmars eigener)\n"
                "  --                   beendet die Optionen: die Wörter danach sind VERZEICHNIS und\n"
                "                       MUSTER, auch wenn sie mit \"-\" beginnen\n"
                "  /NO3D                das Fenster ohne erhabene und vertiefte Rahmen (in jeder\n"
                "                       Schreibweise)\n"
                "  -platform NAME       die Qt-Plattform des Fensters (xcb, wayland, offscreen); auch\n"
                "                       Qts andere Fensteroptionen (-display, -style, ...) gehen an\n"
                "                       das Fenster\n"
                "\n"
                "Rückgabewert:\n"
                "  0                    eine Datei, ein Modul, eine Kopie oder eine\n"
                "                       Versionsinformation gefunden, das PNG geschrieben (mit\n"
                "                       --recursive auch, wenn ein Ordner darunter nicht lesbar war)\n"
                "  1                    nichts gefunden, DATEI kein Bild, das die Vorschauen zeigen\n"
                "  2                    eine falsche Option, ein Verzeichnis oder eine Datei nicht\n"
                "                       lesbar, die Ausgabe nicht schreibbar\n",
                "Quillmar takes stock of Windows program, library, driver and font files (Wine\n"
                "prefixes, emulator drives, software archives) and helps clear out the ones no\n"
                "longer wanted. Without a mode quillmar opens the main window, which needs a\n"
                "display; the modes print on standard output and need none.\n"
                "\n"
                "Modes:\n"
                "  --list               lists the files of DIR that match PATTERN: DIR is a DOS\n"
                "                       path (C:\\WINDOWS) or a host path, default the system\n"
                "                       directory; PATTERN one or more DOS patterns joined by \";\",\n"
                "                       default *.dll\n"
                "  --copies NAME        searches the drives for copies of the file NAME and prints\n"
                "                       the copy list (also --copies=NAME)\n"
                "  --version-info FILE  prints the version information of FILE (also\n"
                "                       --version-info=FILE)\n"
                "  --picture FILE       writes the bitmap or metafile FILE as PNG, as its preview\n"
                "                       shows it, without a display (also --picture=FILE); for\n"
                "                       a font the desktop lacks, a line on standard error names\n"
                "                       the font drawn instead\n"
                "  --icons FILE|DIR     writes every icon group of the NE, PE and .ICO files (one\n"
                "                       FILE or every file of DIR, by its contents) as an .ico file\n"
                "                       of all its images and a .png of the image the details\n"
                "                       window shows into --out, with manifest.txt (with --json\n"
                "                       manifest.json); also --icons=FILE\n"
                "  --orphans DIR...     lists the libraries of the folders (not of their\n"
                "                       subfolders) that no file there names in its import tables,\n"
                "                       delay imports, forwarders or NE module references; the\n"
                "                       references of all folders count together, direct ones only,\n"
                "                       also those of a library unused itself. A library loaded by\n"
                "                       name at run time (LoadLibrary) is not seen; this note goes\n"
                "                       to standard error. With a display and without --json the\n"
                "                       main window opens, listing exactly these files (when\n"
                "                       Quillmar is already running, only its window comes\n"
                "                       forward: exit status 1)\n"
                "  --help, -h           prints this help\n"
                "  --version            prints the version\n"
                "\n"
                "Options:\n"
                "  --modules            with --list: the loaded modules instead of the files\n"
                "  --recursive          with --list: DIR and every folder below it, one block a\n"
                "                       folder (with --json one object a file with its folder and\n"
                "                       the version strings of every translation); a folder that\n"
                "                       cannot be read is named on standard error and skipped\n"
                "  --hash               with --list: each file's SHA-256 (one more column, with\n"
                "                       --json sha256)\n"
                "  --drives LIST        with --copies: the drives to search, letters (c, D:) or\n"
                "                       all, net, local, removable, fixed, separated by \",\" or\n"
                "                       blanks (default: fixed)\n"
                "  --out OUTDIR         with --icons: the folder for the files, made when it is\n"
                "                       missing (not its parents); also --out=OUTDIR\n"
                "  --json               JSON Lines instead of text: one object a line (a file, a\n"
                "                       copy); Windows files with their origin (origin) and the\n"
                "                       prefix's DLL override (override)\n"
                "  --png OUT            with --picture: the PNG file to write (\"-\": standard\n"
                "                       output); it replaces an old one only once it is whole\n"
                "  --width W            with --picture: W pixels wide, the height in proportion\n"
                "                       (1 to 16384; default: the picture's own size)\n"
                "  --height H           with --picture: H pixels high, the width in proportion\n"
                "                       (1 to 16384; not with --width)\n"
                "  --lang de|en         the language of the output, German or English (default:\n"
                "                       the prefix's settings, WIN.INI, the desktop's language)\n"
                "  --prefix DIR         the prefix folder with the drives in dosdevices/ (default:\n"
                "                       $QUILLMAR_PREFIX, $WINEPREFIX, ~/.wine, Quillmar's own)\n"
                "  --                   ends the options: the words after it are DIR and PATTERN,\n"
                "                       also when they start with \"-\"\n"
                "  /NO3D                the window without raised and sunken frames (in any letter\n"
                "                       case)\n"
                "  -platform NAME       the Qt platform of the window (xcb, wayland, offscreen); Qt's\n"
                "                       other window options (-display, -style, ...) go to the\n"
                "                       window too\n"
                "\n"
                "Exit status:\n"
                "  0                    a file, a module, a copy or a version resource was found,\n"
                "                       the PNG was written (with --recursive also when a folder\n"
                "                       below could not be read)\n"
                "  1                    nothing was found, FILE is no picture the previews show\n"
                "  2                    a bad option, a directory or file that cannot be read,\n"
                "                       output that could not be written\n");
}

// True when `word` stands before "--" in the arguments.
bool hasSwitch(const QStringList& args, QLatin1String word) {
    // Starts at 1 to pass over the program name. The word has to match as a whole, so a form with
    // "=" behind the name does not count; isOptionWord is the test for options that have one.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--")) return false;
        if (args[i] == word) return true;
    }
    return false;
}

// A valid --lang before "--", wherever it stands; empty when there is none.
QString languageArgument(const QStringList& args) {
    // Runs apart from parse and before it, so that an error in an early word is already reported
    // in the language that a later --lang asks for. With --lang fr --lang en the first value is
    // passed over and "en" comes back.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--")) break;
        QString value;
        // The 7 is the length of "--lang=", so the value is what follows the equals sign.
        if (a.startsWith(QLatin1String("--lang=")))
            value = a.mid(7);
        else if (a == QLatin1String("--lang") && i + 1 < args.size())
            value = args[i + 1];
        // An unknown value does not end the search and is not reported here; parse refuses it
        // later with a message of its own.
        if (value == QLatin1String("de") || value == QLatin1String("en")) return value;
    }
    return QString();
}

// The language of the messages about the command line itself: --lang, else the host
// locale. The prefix's settings are not read for them, since the prefix is still unchecked
// and reading the default one would create it.
void useCommandLineLanguage(const QStringList& args) {
    // Called before anything is printed, since pick depends on the language set here.
    // runCommandLine sets the language a second time once the prefix is known, so this choice
    // holds for the messages up to that point.
    const QString lang = languageArgument(args);
    if (!lang.isEmpty()) {
        // languageArgument returns nothing but "de", "en" or an empty text, so at this point
        // whatever is not "de" is English.
        setGermanLanguage(lang == QLatin1String("de"));
        return;
    }
    useDesktopLanguage();
}

// Whether the word is the option --NAME, alone or as --NAME=VALUE.
bool isOptionWord(const QString& word, QLatin1StringView name) {
    // The character behind the name decides: "--picture" and "--picture=a.bmp" match, while
    // "--pictures" starts the same way but goes on with "s" and does not. The index is within the
    // word, because startsWith holds and the sizes differ when it is read.
    return word.startsWith(name) && (word.size() == name.size() || word[name.size()] == u'=');
}

// A mode's word: --NAME, or --NAME=OPERAND with the operand given in the same word.
enum class ModeWord { Other, Given, EmptyOperand };
// Tests one word against one mode and reports through its references, which stay untouched for
// Other. "--copies=a.dll" sets the mode, the operand "a.dll" and operandGiven; "--copies" sets the
// mode alone; "--copies=" gives EmptyOperand, which parse turns into an error text.
ModeWord modeWord(const QString& word, QLatin1StringView name, bool& mode, QString& operand,
                  bool& operandGiven) {
    if (!isOptionWord(word, name)) return ModeWord::Other;
    const bool withOperand = word.size() > name.size();
    mode = true;
    // The next word is not taken as the operand here, unlike in optionValue. parse fetches it from
    // the positional words after its loop, so "--copies --json a.dll" works like "--copies a.dll
    // --json".
    if (!withOperand) return ModeWord::Given;
    // The 1 skips the equals sign, which isOptionWord has already made sure of.
    operand = word.mid(name.size() + 1);
    operandGiven = true;
    return operand.isEmpty() ? ModeWord::EmptyOperand : ModeWord::Given;
}

// An option with a value, --NAME VALUE or --NAME=VALUE, at args[i]: the value goes into
// `into`, and i onto the word that held it. Missing: --NAME is the last word.
enum class OptionValue { Other, Taken, Missing };
// The index is a reference because the two-word form uses up a second argument: it moves on by one
// for "--png a.png" and stays for "--png=a.png", so that the loop in parse goes on behind the
// value in both cases.
OptionValue optionValue(const QStringList& args, qsizetype& i, QLatin1StringView name, QString& into) {
    const QString& word = args[i];
    if (!isOptionWord(word, name)) return OptionValue::Other;
    // "--png=" counts as Taken with an empty text. Whether an empty value will do is up to the
    // caller: parse refuses it for --png, --out and --prefix.
    if (word.size() > name.size()) {
        into = word.mid(name.size() + 1);
        return OptionValue::Taken;
    }
    if (i + 1 >= args.size()) return OptionValue::Missing;
    // The next word is taken whatever it looks like, also with a leading dash. That is what lets
    // "--png -" name the standard output.
    into = args[++i];
    return OptionValue::Taken;
}

// Parses the words after the program name; an error text when they are off. A word
// that looks like an option but is none is refused rather than taken for a directory,
// so that a mistyped switch never lists the wrong place; "--" lets a directory or
// pattern that starts with "-" through.
QString parse(const QStringList& args, Options& o) {
    // Once set, every further word is positional. As this is tested before the comparison with
    // "--", a second "--" is itself taken as a directory or pattern.
    bool optionsEnded = false;
    // The loop judges words one at a time and stops at the first bad one. Which options go
    // together is checked after it, when all words are known, so their order on the command line
    // makes no difference.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (optionsEnded) {
            o.positional.append(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Compared as a whole word: --list has no operand of its own, and "--list=DIR" runs on to
        // the unknown options below.
        if (a == "--list") {
            o.list = true;
            continue;
        }
        if (a == "--orphans") {
            o.orphans = true;
            continue;
        }
        // The modes take their operand from the words that are no options, wherever they
        // stand, or as --copies=NAME, --version-info=FILE and so on.
        if (const ModeWord w =
                modeWord(a, QLatin1StringView("--copies"), o.copies, o.copiesName, o.copiesNameGiven);
            w != ModeWord::Other) {
            // Only the form with "=" can be refused this early. After a bare --copies the name may
            // still come in a later word, so a missing name is noticed after the loop.
            if (w == ModeWord::EmptyOperand)
                return pick("--copies braucht einen Dateinamen", "--copies needs a file name");
            continue;
        }
        if (const ModeWord w = modeWord(a, QLatin1StringView("--version-info"), o.versionInfo, o.versionFile,
                                        o.versionFileGiven);
            w != ModeWord::Other) {
            if (w == ModeWord::EmptyOperand)
                return pick("--version-info braucht eine Datei", "--version-info needs a file");
            continue;
        }
        if (const ModeWord w =
                modeWord(a, QLatin1StringView("--picture"), o.picture, o.pictureFile, o.pictureFileGiven);
            w != ModeWord::Other) {
            if (w == ModeWord::EmptyOperand)
                return pick("--picture braucht eine Datei", "--picture needs a file");
            continue;
        }
        if (const OptionValue v = optionValue(args, i, QLatin1StringView("--png"), o.png);
            v != OptionValue::Other) {
            o.pngGiven = true;
            // Two ways to have no file: --png is the last word, or its value is empty, as in
            // "--png=".
            if (v == OptionValue::Missing || o.png.isEmpty())
                return pick("--png braucht eine Ausgabedatei", "--png needs an output file");
            continue;
        }
        if (isOptionWord(a, QLatin1StringView("--width")) || isOptionWord(a, QLatin1StringView("--height"))) {
            // startsWith is enough to tell the two apart, since the condition above has let only
            // these two options in.
            const bool isWidth = a.startsWith(QLatin1StringView("--width"));
            const QLatin1StringView name(isWidth ? "--width" : "--height");
            (isWidth ? o.widthGiven : o.heightGiven) = true;
            // The value is stored as text and not checked yet; only a missing one is an error
            // here. Without --picture the answer is then that the option belongs to that mode,
            // whatever the number was.
            if (optionValue(args, i, name, isWidth ? o.width : o.height) == OptionValue::Missing)
                return name + pick(" braucht eine Zahl von 1 bis ", " needs a number from 1 to ") +
                       QString::number(maxScaledSide);
            continue;
        }
        if (const ModeWord w =
                modeWord(a, QLatin1StringView("--icons"), o.icons, o.iconsSource, o.iconsSourceGiven);
            w != ModeWord::Other) {
            if (w == ModeWord::EmptyOperand)
                return pick("--icons braucht eine Datei oder ein Verzeichnis",
                            "--icons needs a file or a directory");
            continue;
        }
        if (const OptionValue v = optionValue(args, i, QLatin1StringView("--out"), o.outDir);
            v != OptionValue::Other) {
            o.outGiven = true;
            if (v == OptionValue::Missing || o.outDir.isEmpty())
                return pick("--out braucht einen Ordner", "--out needs a folder");
            continue;
        }
        if (const OptionValue v = optionValue(args, i, QLatin1StringView("--drives"), o.drives);
            v != OptionValue::Other) {
            o.drivesGiven = true;
            // An empty list passes here. drivesFromList refuses it later together with lists such
            // as ",", which hold no word after splitting.
            if (v == OptionValue::Missing)
                return pick("--drives braucht eine Liste von Laufwerken", "--drives needs a list of drives");
            continue;
        }
        if (const OptionValue v = optionValue(args, i, QLatin1StringView("--lang"), o.lang);
            v != OptionValue::Other) {
            if (v == OptionValue::Missing) return pick("--lang braucht de oder en", "--lang needs de or en");
            // The value has been written to o.lang already, but the error text makes
            // runCommandLine return before it would use it.
            if (o.lang != "de" && o.lang != "en")
                return pick("unbekannte Sprache '", "unknown language '") + o.lang +
                       pick("' (de oder en)", "' (de or en)");
            continue;
        }
        if (const OptionValue v = optionValue(args, i, QLatin1StringView("--prefix"), o.prefix);
            v != OptionValue::Other) {
            if (v == OptionValue::Missing || o.prefix.isEmpty())
                return pick("--prefix braucht einen Ordner", "--prefix needs a folder");
            continue;
        }
        // What is left are the plain switches. They are compared as whole words, so "--json=x"
        // ends up with the unknown options, as does a lone "-".
        if (a == "--modules")
            o.modules = true;
        else if (a == "--recursive")
            o.recursive = true;
        else if (a == "--hash")
            o.hash = true;
        else if (a == "--json")
            o.json = true;
        else if (a.startsWith('-')) {
            return pick("unbekannte Option ", "unknown option ") + a;
        } else {
            o.positional.append(a);
        }
    }
    // From here on the combination is checked. When both switches are given without --list, the
    // message names --recursive.
    if ((o.recursive || o.hash) && !o.list)
        return QString(o.recursive ? "--recursive" : "--hash") +
               pick(" gilt nur mit --list", " goes with --list only");
    if (o.recursive && o.modules)
        return pick("--recursive und --modules schließen einander aus",
                    "--recursive and --modules exclude each other");
    // --icons and --orphans are missing from this list because their own blocks further down
    // refuse --picture. The width and height are checked in here too, so that a wrong number is
    // reported before anything is read or written.
    if (o.picture) {
        if (o.list || o.copies || o.modules || o.versionInfo || o.json || o.drivesGiven)
            return pick("--picture steht allein, ohne --list, --copies, --version-info, --modules, --json "
                        "und --drives",
                        "--picture goes alone, without --list, --copies, --version-info, --modules, --json "
                        "and --drives");
        // The first positional word becomes the file and is removed, so whatever stays behind is
        // one too many: "--picture a.bmp b.bmp" takes a.bmp and refuses b.bmp. With
        // --picture=a.bmp nothing is removed, and any positional word is refused. --icons and
        // --version-info work the same way.
        if (!o.pictureFileGiven) {
            if (o.positional.isEmpty()) return pick("--picture braucht eine Datei", "--picture needs a file");
            o.pictureFile = o.positional.takeFirst();
        }
        if (!o.positional.isEmpty())
            return pick("--picture nimmt nur eine Datei: ", "--picture takes one file only: ") +
                   o.positional.join(' ');
        if (!o.pngGiven) return pick("--picture braucht --png AUSGABE", "--picture needs --png OUT");
        if (o.widthGiven && o.heightGiven)
            return pick("--width und --height schließen einander aus (das Seitenverhältnis bleibt)",
                        "--width and --height exclude each other (the aspect ratio is kept)");
        // Runs once for each side with its flag, its text and its name. runCommandLine relies on
        // this check when it takes the number out of pictureSideValue without asking again.
        for (const auto& [given, text, name] :
             {std::tuple{o.widthGiven, o.width, "--width"}, std::tuple{o.heightGiven, o.height, "--height"}})
            if (given && !pictureSideValue(text))
                return QLatin1String(name) +
                       pick(" braucht eine Zahl von 1 bis ", " needs a number from 1 to ") +
                       QString::number(maxScaledSide) + pick(", nicht '", ", not '") + text + "'";
    } else {
        // Without --picture its options would have no effect, so the first one given is named as
        // an error.
        for (const auto& [given, name] : {std::pair{o.pngGiven, "--png"}, std::pair{o.widthGiven, "--width"},
                                          std::pair{o.heightGiven, "--height"}})
            if (given)
                return QLatin1String(name) + pick(" gilt nur mit --picture", " goes with --picture only");
    }
    if (o.icons) {
        // --json is left out since --icons allows it. --drives is not named either: this block
        // does not return when all is well, and the check on --drives beside --copies further down
        // still applies.
        if (o.list || o.copies || o.modules || o.versionInfo || o.picture)
            return pick("--icons steht allein, ohne --list, --copies, --modules, --version-info und --picture",
                        "--icons goes alone, without --list, --copies, --modules, --version-info and --picture");
        if (!o.iconsSourceGiven) {
            if (o.positional.isEmpty())
                return pick("--icons braucht eine Datei oder ein Verzeichnis",
                            "--icons needs a file or a directory");
            o.iconsSource = o.positional.takeFirst();
        }
        if (!o.positional.isEmpty())
            return pick("--icons nimmt nur eine Datei oder ein Verzeichnis: ",
                        "--icons takes one file or directory only: ") +
                   o.positional.join(' ');
        // Checked last, so that a missing or surplus source is reported before the missing folder.
        if (!o.outGiven) return pick("--icons braucht --out ORDNER", "--icons needs --out OUTDIR");
    } else if (o.outGiven) {
        return pick("--out gilt nur mit --icons", "--out goes with --icons only");
    }
    if (o.orphans) {
        // Because this block returns on its own, it has to name --drives here; the check further
        // down that ties --drives to --copies is not reached.
        if (o.list || o.copies || o.modules || o.versionInfo || o.drivesGiven || o.picture || o.icons)
            return pick("--orphans steht allein, ohne --list, --copies, --version-info, --picture, --icons, "
                        "--modules und --drives",
                        "--orphans goes alone, without --list, --copies, --version-info, --picture, --icons, "
                        "--modules and --drives");
        if (o.positional.isEmpty())
            return pick("--orphans braucht mindestens ein Verzeichnis",
                        "--orphans needs at least one directory");
        // Leaves before the limit of two positional words below, which would turn away a third
        // directory. The words stay in o.positional, and runCommandLine hands them on as the
        // folders.
        return QString();
    }
    if (o.versionInfo) {
        // --picture, --icons and --orphans need no mention, as their blocks above have already
        // refused --version-info beside them.
        if (o.list || o.copies || o.modules)
            return pick("--version-info steht allein, ohne --list, --copies und --modules",
                        "--version-info goes alone, without --list, --copies and --modules");
        if (!o.versionFileGiven) {
            if (o.positional.isEmpty())
                return pick("--version-info braucht eine Datei", "--version-info needs a file");
            o.versionFile = o.positional.takeFirst();
        }
        if (!o.positional.isEmpty())
            return pick("--version-info nimmt nur eine Datei: ", "--version-info takes one file only: ") +
                   o.positional.join(' ');
    }
    // The name is fetched only when neither --list nor --modules is there. Otherwise "--copies
    // --list" would complain about a missing file name, while the real trouble is that the two
    // modes exclude each other, which the next block says.
    if (o.copies && !o.copiesNameGiven && !o.list && !o.modules) {
        if (o.positional.isEmpty())
            return pick("--copies braucht einen Dateinamen", "--copies needs a file name");
        o.copiesName = o.positional.takeFirst();
    }
    if (o.copies) {
        if (o.list)
            return pick("--copies und --list schließen einander aus",
                        "--copies and --list exclude each other");
        if (o.modules)
            return pick("--copies und --modules schließen einander aus",
                        "--copies and --modules exclude each other");
        if (!o.positional.isEmpty())
            return pick("--copies nimmt kein Verzeichnis und kein Muster: ",
                        "--copies takes no directory or pattern: ") +
                   o.positional.join(' ');
        // The search is for a bare name, so anything with a path or drive in it is refused:
        // "a.dll" passes, "C:\a.dll" and "sub/a.dll" do not. The test for an empty name catches an
        // empty word given as the positional operand.
        if (o.copiesName.isEmpty() || o.copiesName.contains('\\') || o.copiesName.contains('/') ||
            o.copiesName.contains(':'))
            return pick("--copies braucht einen Dateinamen ohne Verzeichnis: '",
                        "--copies needs a file name without a directory: '") +
                   o.copiesName + "'";
        // Refuses characters below 0x20, such as a tab or a line end.
        for (const QChar ch : o.copiesName)
            if (ch.unicode() < 0x20)
                return pick("Steuerzeichen im Dateinamen", "a control character in the file name");
    } else if (o.drivesGiven) {
        return pick("--drives gilt nur mit --copies", "--drives goes with --copies only");
    }
    // The loaded modules are one list of their own: a directory or pattern beside them
    // would be silently ignored.
    if (o.modules && !o.positional.isEmpty())
        return pick("--modules nimmt kein Verzeichnis und kein Muster: ",
                    "--modules takes no directory or pattern: ") +
               o.positional.join(' ');
    // A listing takes two words, the directory and the pattern. The message names the surplus
    // alone: for C:\WINDOWS *.exe x it shows "x".
    if (o.positional.size() > 2)
        return pick("zu viele Argumente: ", "too many arguments: ") + o.positional.mid(2).join(' ');
    // An empty text means that the options fit together, and runCommandLine goes on to use them.
    return QString();
}

// The drive choice entries --drives names: drive letters ("C", "c:", "C:\\"), or the
// group words all, net, local, removable, fixed; separated by "," or blanks. An error text
// when a word is none of them or names a letter without a drive.
QString drivesFromList(const QString& list, std::vector<DriveChoiceEntry>& out) {
    // An entry for a group word carries an empty text and the code from this table; an entry for a
    // letter carries the drive's text and the code 0.
    static const struct {
        const char* word;
        int code;
    } groups[] = {{"all", 1}, {"net", 2}, {"local", 3}, {"removable", 4}, {"fixed", 5}};
    // Commas become blanks and empty parts are dropped, so "c, D:" gives the two words "c" and
    // "D:", and doubled separators do no harm. The copy is needed because replace changes the text
    // in place.
    const QStringList words = QString(list).replace(',', ' ').split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return pick("--drives braucht eine Liste von Laufwerken", "--drives needs a list of drives");
    // Words are handled in the order given, and a repeated one is entered again; runCopies sorts
    // out the copies found twice. An error leaves the earlier entries in `out`, so the caller must
    // not use them when a text comes back.
    for (const QString& w : words) {
        bool group = false;
        for (const auto& g : groups) {
            if (w.compare(QLatin1String(g.word), Qt::CaseInsensitive) == 0) {
                out.push_back({QString(), g.code});
                group = true;
            }
        }
        if (group) continue;
        // Upper case makes "c:" and "C:" the same drive. The word is not empty, since empty parts
        // were dropped, so its first character can be read.
        const QString d = w.toUpper();
        const bool letter =
            d[0] >= 'A' && d[0] <= 'Z' &&
            (d.size() == 1 || d.mid(1) == QLatin1String(":") || d.mid(1) == QLatin1String(":\\"));
        if (!letter)
            return pick("unbekanntes Laufwerk '", "unknown drive '") + w +
                   pick("' (Buchstabe, all, net, local, removable, fixed)",
                        "' (a letter, all, net, local, removable, fixed)");
        // The letter becomes a number counted from 0 for A, so D gives 3. The range check above
        // keeps it between 0 and 25.
        if (GetDriveType(d[0].unicode() - 'A') == DRIVE_UNKNOWN_TYPE)
            return pick("Laufwerk ", "drive ") + d.left(1) + pick(": gibt es nicht", ": does not exist");
        // Asked after the drive is known to exist, so that the message can tell a missing drive
        // from one that is there but not ready.
        if (driveNotReady(d[0]))
            return pick("Laufwerk ", "drive ") + d.left(1) + pick(": ist nicht bereit", ": is not ready");
        // Built from the letter alone, so that "c", "c:" and "C:\" lead to the same entry.
        out.push_back({d.left(1) + QStringLiteral(":\\+"), 0});
    }
    return QString();
}

// A listed file's JSON with its SHA-256 where --hash asks for it (null when it cannot be read).
QJsonObject withHash(bool hash, const FileFacts& f, QJsonObject o) {
    // fileSha256 is called only when the hash was asked for, because it has to go through the
    // file's whole contents. The object is taken by value, extended and handed back, so the call
    // can be nested in jsonLine.
    if (hash) addSha256Json(o, fileSha256(f));
    return o;
}

// quillmar --list --recursive: the catalogue, block by block as the walk hands them out.
int runRecursiveListing(const Options& o, const QString& dir, const QString& pattern, FILE* out, FILE* err) {
    // The request repeats the root in two spellings, the host path for reading and the DOS path as
    // given. A DOS path with no host path goes on as an empty hostRoot.
    CatalogueRequest rq;
    rq.hostRoot = hostPathOf(dir).value_or(QString());
    rq.dosRoot = dir;
    rq.pattern = pattern;
    rq.json = o.json;
    rq.hash = o.hash;
    rq.german = germanLanguage();
    // Qt returns 0 here when the variable is not set or is no number.
    rq.threads = qEnvironmentVariableIntValue("QUILLMAR_THREADS");
    // Starts as true for JSON, so that the block callback leaves out the title, which would be no
    // JSON line.
    bool titled = o.json;
    CatalogueCallbacks cb;
    cb.block = [&](const QByteArray& block) {
        // The title waits for the first block. A walk that finds nothing thus leaves the standard
        // output empty and writes just its message to the error output.
        if (!titled) {
            titled = true;
            print(out, windowTitleText() + "\n\n");
        }
        // A text block is followed by one more line end, while JSON goes out unchanged. The result
        // tells the walk whether the write succeeded; after a failed block the extra line end is
        // not tried.
        return printBytes(out, block) && (o.json || printBytes(out, "\n"));
    };
    // Reports the folder and leaves the exit code alone: the outcome below is judged by the root
    // and by the number of files.
    cb.unreadable = [&](const QString& folder, int error) {
        print(err, pick("quillmar: der Ordner '", "quillmar: the folder '") + withoutControls(folder) +
                       pick("' kann nicht gelesen werden: ", "' cannot be read: ") +
                       systemErrorText(error) + "\n");
    };
    const CatalogueOutcome r = runCatalogue(rq, cb);
    // An unreadable root is an error with code 2, in contrast to a folder below it, which the
    // callback above merely names.
    if (!r.rootRead) {
        print(err, pick("quillmar: das Verzeichnis '", "quillmar: the directory '") + withoutControls(dir) +
                       pick("' kann nicht gelesen werden\n", "' cannot be read\n"));
        return finish(out, err, 2);
    }
    // When the walk was stopped, a count of 0 does not prove that nothing matched. That case goes
    // on to the last line, where finish returns 2 if a write had failed.
    if (r.files == 0 && !r.stopped) {
        print(err, noFileFoundMessage(pattern, germanLanguage()) + "\n");
        return finish(out, err, 1);
    }
    return finish(out, err, 0);
}

// Builds the JSON object of one copy. Size and time are given twice, as the text shown in the row
// (sizeText, dateTime) and as a value for programs (size, modified). Texts that come from the disk
// go through withoutControls or textWithoutControls.
QJsonObject copyObject(const CopyRow& r, const DllOverrides& overrides) {
    QJsonObject o;
    o["directory"] = withoutControls(r.directory);
    o["name"] = withoutControls(r.hostPath.section('/', -1)); // as the folder spells it
    hostPathJson(o, r.hostPath, r.hostBytes);
    o["attributes"] = r.attributes;
    // JSON numbers are doubles in Qt. Whole numbers are exact up to 2^53, about 9 * 10^15 bytes,
    // far beyond the usual file size.
    o["size"] = double(r.sizeBytes);
    o["sizeText"] = r.size;
    o["dateTime"] = r.dateTime;
    o["modified"] = isoDateTime(r.modified);
    o["version"] = textWithoutControls(r.version);
    // The override is looked up by the file's own name, the part of the host path behind the last
    // slash, and not by the name that was searched for.
    addOriginJson(o, r.origin, libraryOverride(r.origin, r.hostPath.section('/', -1), overrides));
    return o;
}

int runCopies(const Options& o, FILE* out, FILE* err) {
    std::vector<DriveChoiceEntry> entries;
    // Without --drives the list is the word "fixed" and goes through the same function as a list
    // that was given. A bad list ends the run before any drive is searched; as nothing has gone to
    // the output yet, finish is not needed.
    const QString error = drivesFromList(o.drivesGiven ? o.drives : QStringLiteral("fixed"), entries);
    if (!error.isEmpty()) {
        print(err, "quillmar: " + error + "\n");
        return 2;
    }
    const bool german = germanLanguage();
    std::vector<CopyRow> rows;
    // A drive named twice gives its copies once; two names that read as one text are
    // two copies.
    QSet<QByteArray> seen;
    // Fetched once for the whole search. The shared pointer held here keeps the table alive while
    // the callback below refers to it.
    const std::shared_ptr<const DllOverrides> overrides = prefixDllOverrides();
    CopiesCallbacks cb;
    cb.copy = [&](const CopyRow& row) {
        // The bytes of the host path are the key, so "--drives c,fixed" shows a file on C once
        // although both entries may lead to it.
        if (seen.contains(row.hostBytes)) return;
        seen.insert(row.hostBytes);
        // Rows are kept for JSON as well, although their lines are printed at once: whether there
        // are any decides the exit code below.
        rows.push_back(row);
        if (o.json) print(out, jsonLine(copyObject(row, *overrides)));
    };
    // searchCopies wants a flag that can stop it. Here nothing sets it, so the search runs through
    // to its end.
    const std::atomic<bool> stop{false};
    for (const DriveChoiceEntry& entry : entries)
        searchCopies(o.copiesName, entry, german, cb, stop);
    // In JSON mode too the message goes to the error output, so that the standard output stays
    // empty instead of holding a line that is no JSON.
    if (rows.empty()) {
        print(err, noFileFoundRow(german) + "\n");
        return finish(out, err, 1);
    }
    if (!o.json) {
        // The header row comes first and the copies follow in the order in which they were found.
        QStringList lines{copiesHeaderRow(german)};
        for (const CopyRow& r : rows)
            lines << r.text();
        QString text = copyListReport(o.copiesName, lines, german);
        // The report is also made for the clipboard with CR LF line ends; the standard output gets
        // LF alone.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        print(out, text);
    }
    return finish(out, err, 0);
}

} // namespace

// Answers from the words alone, without parsing or printing, and takes both "--picture" and
// "--picture=FILE". A true result does not mean that the command line is valid; parse decides
// that.
bool isPictureMode(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--")) return false;
        if (isOptionWord(arguments[i], QLatin1StringView("--picture"))) return true;
    }
    return false;
}

// Separates the modes that print from the window. Options that only accompany a mode, such as
// --json or --modules, do not count by themselves: without a mode the answer is false, and
// windowArgumentsError names them as out of place.
bool isCommandLineMode(const QStringList& arguments) {
    // After "--" a word "--list" is a directory or pattern, not the switch.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--")) return false;
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("--version") ||
            a == QLatin1String("--list"))
            return true;
        // These modes may carry their operand in the same word, so the plain comparison above
        // would miss "--copies=a.dll".
        for (const char* mode : {"--copies", "--version-info", "--picture", "--icons"})
            if (isOptionWord(a, QLatin1StringView(mode))) return true;
    }
    // --orphans prints its list with --json; without it the window lists the files.
    return hasSwitch(arguments, QLatin1String("--orphans")) && hasSwitch(arguments, QLatin1String("--json"));
}

// "--orphans DIR" is for the window, "--orphans --json DIR" is not. When another mode stands
// beside --orphans the answer is false as well, and parse is the one to refuse the pair.
bool isOrphansWindowMode(const QStringList& arguments) {
    return !isCommandLineMode(arguments) && hasSwitch(arguments, QLatin1String("--orphans"));
}

// The order of the steps matters: a first language for messages about the words, then help and
// version, parsing, the prefix, the language that the prefix asks for, and last the one mode
// chosen. The result is the exit code, which finish may turn into 2.
int runCommandLine(const QStringList& arguments, FILE* out, FILE* err) {
    useCommandLineLanguage(arguments);
    // Asked for help or the version, the program answers that alone, whatever else the
    // words say, as command-line programs do.
    if (hasSwitch(arguments, QLatin1String("--help")) || hasSwitch(arguments, QLatin1String("-h"))) {
        print(out, helpText());
        return finish(out, err, 0);
    }
    if (hasSwitch(arguments, QLatin1String("--version"))) {
        // The literals are joined as they stand, so a blank between name and version has to come
        // from QUILLMAR_VERSION_TEXT itself, which must be a string literal for this to compile.
        print(out, QStringLiteral("quillmar" QUILLMAR_VERSION_TEXT "\n"));
        return finish(out, err, 0);
    }
    Options o;
    const QString error = parse(arguments, o);
    if (!error.isEmpty()) {
        // The usage follows on the same line as the reason. Nothing has been written to the output
        // at this point, so the code is returned without finish.
        print(err, "quillmar: " + error + "; " + usageText() + "\n");
        return 2;
    }
    if (!o.prefix.isEmpty()) {
        // Checked before the override is set, so that a mistyped folder is reported and does not
        // become the prefix that the rest of the program works with.
        if (!statPath(absoluteHostPath(o.prefix)).isDirectory) {
            print(err, prefixMissingText(o.prefix));
            return 2;
        }
        // Has to come before detectLanguage, which reads the settings of the prefix in force.
        setPrefixOverride(absoluteHostPath(o.prefix));
    }
    // The listing speaks the language the window would: the settings, WIN.INI, the host.
    setGermanLanguage(false);
    // The language set for the earlier messages was reset just above, so that it does not leak
    // into this choice.
    detectLanguage();
    // Comes last so that --lang has the final say over what detectLanguage found.
    if (!o.lang.isEmpty()) setGermanLanguage(o.lang == "de");
    // parse has refused all pairs of modes, so at most one of the following branches applies and
    // their order does not affect the result.
    if (o.copies) return runCopies(o, out, err);
    if (o.picture) {
        PictureRequest request;
        request.file = request.shownFile = o.pictureFile;
        request.out = o.png;
        // The value may be taken without a test because parse has turned away a given side that
        // pictureSideValue does not accept. A 0 stands for a side that was not given; at most one
        // of the two is set.
        request.width = o.widthGiven ? *pictureSideValue(o.width) : 0;
        request.height = o.heightGiven ? *pictureSideValue(o.height) : 0;
        // The two streams are handed over and the returned code is passed on unchanged, unlike the
        // modes below, which return their texts for printing here.
        return runPictureCommand(request, out, err);
    }
    if (o.icons) {
        // The command returns its two texts and a code. They are printed here, and finish then
        // makes sure that the output arrived before the code counts.
        const IconsCommandResult r = iconsCommand(o.iconsSource, o.outDir, o.json);
        print(out, r.out);
        print(err, r.err);
        return finish(out, err, r.code);
    }
    if (o.orphans) {
        // The folders are the positional words, of which parse has required at least one.
        // listedFileJson is passed in so that a library has the same JSON form here as in --list.
        const OrphansCommandResult r = orphansCommand(o.positional, o.json, listedFileJson);
        print(out, r.out);
        print(err, r.err);
        return finish(out, err, r.code);
    }
    if (o.versionInfo) {
        const VersionInfoCommandResult r = versionInfoCommand(o.versionFile, o.json);
        print(out, r.out);
        print(err, r.err);
        return finish(out, err, r.code);
    }

    // What remains is the listing of files or, with --modules, of loaded modules. For modules the
    // directory and pattern stay as the request sets them up, since parse allows no words beside
    // --modules.
    ListingRequest rq;
    rq.modulesMode = o.modules;
    if (!o.modules) {
        // Host paths keep their bytes: a folder named in Latin-1 is found as it is.
        QString given = o.positional.value(0);
        // value(0) gives an empty text when there is no first word, so a missing directory and an
        // empty one both lead to the system directory.
        if (given.isEmpty()) given = systemDirectory();
        const FolderArgument f = folderArgument(given);
        if (!f.error.isEmpty()) {
            print(err, "quillmar: " + f.error + "\n");
            return 2;
        }
        // From here on the directory is the DOS path that folderArgument made, whichever of the
        // two spellings the user gave.
        rq.directory = f.dosPath;
        // Without a second word the pattern is left alone, and the default of ListingRequest
        // holds.
        if (o.positional.size() > 1) rq.pattern = o.positional[1];
    }

    // Branches off after the directory has been worked out, so that both kinds of listing
    // understand it alike. rq.directory is filled here, since parse does not let --recursive and
    // --modules stand together.
    if (o.recursive) return runRecursiveListing(o, rq.directory, rq.pattern, out, err);
    // The result stays until the process ends, which it does right after printing it:
    // freeing its thousands of texts one by one takes longer than printing them. One
    // result is kept at a time, and it stays reachable.
    static ListingResult* kept = nullptr;
    // Does nothing on the first call, when the pointer is null. On a further call in the same
    // process it frees the previous result, so references into that one must not be held any
    // longer.
    delete kept;
    ListingEngine engine;
    kept = new ListingResult(engine.run(rq));
    const ListingResult& r = *kept;
    // An unreadable directory is an error only when no entry came of it; with entries the listing
    // goes on as usual.
    if (r.directoryUnreadable && r.entryCount() == 0) {
        print(err, "quillmar: " + r.notFoundMessage + "\n");
        return 2;
    }
    // Two cases share exit code 1: the engine found nothing and brings its own message, or it
    // ended with no entries, for which the text is chosen here by what was listed.
    if (r.nothingFound || r.entryCount() == 0) {
        print(err,
              r.nothingFound
                  ? r.notFoundMessage + "\n"
                  : QString(o.modules ? pick("Keine geladenen Module gefunden.", "No loaded modules found.")
                                      : pick("Keine Datei mehr vorhanden.", "No file is left.")) +
                        "\n");
        return finish(out, err, 1);
    }
    if (o.json) {
        for (const FileFacts& f : r.facts)
            print(out, jsonLine(withHash(o.hash, f, listedFileJson(f))));
    } else {
        // The hash becomes a last column added to lines that are already finished. They are copied
        // first because the kept result is read through a const reference.
        if (o.hash) {
            QStringList lines = r.lines;
            // The first line is the header, so it gets the title of the column. The cells are
            // therefore shifted by one against the facts: facts[0] belongs to lines[1]. This needs
            // the lines and the facts to be in the same order, with one line for each fact.
            lines[0] += hashColumnTitle();
            for (size_t i = 0; i < r.facts.size(); ++i)
                lines[qsizetype(i) + 1] += hashColumnCell(fileSha256(r.facts[i]));
            printBytes(out, clipboardTextUtf8(windowTitleText(), r.locationLine, lines));
        } else {
            // clipboardTextUtf8 returns finished UTF-8, so the bytes go out directly and not
            // through print, which would encode a text.
            printBytes(out, clipboardTextUtf8(windowTitleText(), r.locationLine, r.lines));
        }
    }
    return finish(out, err, 0);
}

namespace {

// Qt's own options, which QApplication takes off the command line of the window: those
// with a value (as the next word or after "="), then those without. Qt takes them with
// one or two leading dashes.
const char* const qtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "title",         "icon",   "name",
    "visual",      "qmljsdebugger"};
// Switches take no value, so qtOptionWords matches them only when the word has no "=". The names
// in both tables are written without dashes, as they are compared after those have been removed.
const char* const qtSwitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// 0 for no Qt option, 1 for a switch or an option with its value after "=", 2 for an
// option whose value is the next word.
int qtOptionWords(const QString& word) {
    // Takes off two dashes or else one character, so "-style" and "--style" both become "style".
    // The word has to start with a dash, which both callers check; otherwise its first letter
    // would be lost.
    QString name = word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf('=');
    const bool valueGiven = equals >= 0;
    if (valueGiven) name.truncate(equals);
    // "-platform xcb" gives 2, as the value is the next word, and "-platform=xcb" gives 1. Callers
    // use the 2 to skip that value.
    for (const char* option : qtOptionsWithValue)
        if (name == QLatin1String(option)) return valueGiven ? 1 : 2;
    // With a value behind it a switch is not recognised: "-sync" gives 1, "-sync=1" gives 0.
    if (!valueGiven)
        for (const char* option : qtSwitches)
            if (name == QLatin1String(option)) return 1;
    return 0;
}

// The words of the window mode without Qt's own options and their values, as the window
// sees them once QApplication has taken those.
QStringList withoutQtOptions(const QStringList& args) {
    // The program name is kept in front, so that the result has the shape of a full argument list;
    // value(0) yields an empty text if the list is empty.
    QStringList words{args.value(0)};
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--")) {
            // The "--" goes along with everything behind it, since words after it are no options
            // even when they look like Qt's.
            words += args.mid(i);
            break;
        }
        const int qt = a.startsWith('-') ? qtOptionWords(a) : 0;
        // Skips the value together with its option. From "quillmar -style fusion --orphans D"
        // remain "quillmar --orphans D"; otherwise "fusion" could pass for one of the folders.
        if (qt == 2) ++i;
        if (qt == 0) words << a;
    }
    return words;
}

// Declared ahead because windowArgumentsCheck, which stands before the definition, calls it.
QString windowArgumentsError(const QStringList& args);

// Why the words of the window mode are off; empty when they are fine.
QString windowArgumentsCheck(const QStringList& args) {
    // The options are checked first. The folders are counted afterwards on the words without Qt's
    // options, so that the value of a Qt option does not stand in for a missing folder.
    const QString error = windowArgumentsError(args);
    if (!error.isEmpty()) return error;
    if (const std::optional<QStringList> folders = orphanWindowFolders(withoutQtOptions(args)))
        if (folders->isEmpty())
            return pick("--orphans braucht mindestens ein Verzeichnis",
                        "--orphans needs at least one directory");
    return QString();
}

// Why the words of the window mode are off, but for the folders of --orphans.
QString windowArgumentsError(const QStringList& args) {
    // Goes through the words that start with a dash and returns the reason for the first one that
    // does not fit the window. Options of the printing modes get a message that names their mode,
    // and the rest are either Qt's or unknown.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--")) break;
        if (!a.startsWith('-')) continue; // /NO3D and any other word, as the window always took them
        // Accepted here without looking for its folders; windowArgumentsCheck does that once the
        // options are in order.
        if (a == QLatin1String("--orphans")) continue;
        if (a == QLatin1String("--prefix")) {
            // An empty word counts as missing too, just as parse refuses an empty --prefix.
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                return pick("--prefix braucht einen Ordner", "--prefix needs a folder");
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1String("--prefix="))) {
            // 9 is the length of "--prefix=", so a word of that size has nothing behind the equals
            // sign.
            if (a.size() == 9) return pick("--prefix braucht einen Ordner", "--prefix needs a folder");
            continue;
        }
        for (const char* option : {"--png", "--width", "--height"}) {
            const QLatin1String name(option);
            if (isOptionWord(a, name))
                return name + pick(" gilt nur mit --picture", " goes with --picture only");
        }
        if (isOptionWord(a, QLatin1StringView("--out")))
            return pick("--out gilt nur mit --icons", "--out goes with --icons only");
        // Compared as whole words, since these two take no value; "--hash=1" goes on to the
        // unknown options.
        for (const char* option : {"--recursive", "--hash"})
            if (a == QLatin1String(option))
                return QLatin1String(option) + pick(" gilt nur mit --list", " goes with --list only");
        // Tested by isOptionWord, so that "--lang=de" and "--drives=c" get the same explanation as
        // the forms with a separate value.
        for (const char* option : {"--modules", "--json", "--lang", "--drives"}) {
            const QLatin1String name(option);
            if (isOptionWord(a, name))
                return name + pick(" gilt nur mit --list, --copies oder --version-info",
                                   " goes with --list, --copies or --version-info only");
        }
        const int words = qtOptionWords(a);
        if (words == 0) return pick("unbekannte Option ", "unknown option ") + a;
        // The value is stepped over without being judged. In "-geometry -0-0" the second word
        // starts with a dash as well and would otherwise be refused as an unknown option.
        if (words == 2) {
            if (i + 1 >= args.size()) return a + pick(" braucht einen Wert", " needs a value");
            ++i;
        }
    }
    return QString();
}

} // namespace

// The counterpart of parse for the window: returns 0 when the words are fine and otherwise prints
// the reason with the usage and returns 2. It checks the words and changes nothing but the
// language of the messages.
int checkWindowArguments(const QStringList& arguments, FILE* err) {
    useCommandLineLanguage(arguments);
    const QString error = windowArgumentsCheck(arguments);
    if (error.isEmpty()) return 0;
    print(err, "quillmar: " + error + "; " + usageText() + "\n");
    // Flushed here because the stream handed in may be buffered, and the message should be out
    // before the caller acts on the code.
    std::fflush(err);
    return 2;
}

// Prints the message for a missing display and returns the exit code 2. It sets the language
// itself, so it can be called without checkWindowArguments having run.
int reportNoDisplay(const QStringList& arguments, FILE* err) {
    useCommandLineLanguage(arguments);
    print(err, pick("quillmar: keine Anzeige für das Fenster (DISPLAY oder WAYLAND_DISPLAY); "
                    "quillmar --list gibt die Liste ohne Anzeige aus\n",
                    "quillmar: no display to open the window on (DISPLAY or WAYLAND_DISPLAY); "
                    "quillmar --list prints the listing without one\n"));
    std::fflush(err);
    return 2;
}
