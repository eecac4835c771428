// Tests of the list export: the saved text file byte for byte, names and attributes of
// the target, failures that end quietly, the clipboard texts, the text editor hand-over
// and the selection keys.
#include "listing/window/ListExport.h"
#include "common/Language.h"
#include "common/window/TabListBox.h"
#include "listing/ExportText.h"
#include "listing/window/MainWindow.h"
#include "platform/Files.h"
#include "platform/Modules.h"
#include "platform/Seam.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/ProcTree.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/RecordingSeam.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

const QByteArray crlf = "\r\n";

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the calling test.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY here leaves only this helper; the test is marked as failed but runs on. The
// file is closed, and so flushed, on return.
void writeText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The text file's list part as a reader of that file expects it: number without its
// blanks, marker, and the columns after the size; each line ended by CR LF.
QByteArray expectedFileLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        QStringList columns = line.split('\t');
        // Index 2 is the size column, so every line needs at least three columns: "
        // 3\tM\t1024\tONE" comes out as "3\tM\tONE".
        columns.removeAt(2);
        QString number = columns[0];
        while (number.startsWith(' '))
            number.remove(0, 1);
        columns[0] = number;
        // Latin-1 equals code page 1252 except for the bytes 0x80 to 0x9F, so it serves for the
        // umlauts of these lists.
        out += columns.join('\t').toLatin1() + crlf;
    }
    return out;
}

// Cuts the number column. Without a tab indexOf gives -1, and mid(0) returns the whole line.
QString afterFirstTab(const QString& line) {
    return line.mid(line.indexOf('\t') + 1);
}

} // namespace

// Runs each export function against a real main window listing four small libraries. A test queues
// the file name that the dialog is to answer in the recorder, calls the export, then looks at what
// the recorder noted (dialogs, message boxes, beeps, started programs) and at the written file or
// the clipboard. Qt Test calls init and cleanup around every test and every data row, so no row
// sees the files or the window of another.
class ListExportTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void cleanup();

    void dialogAsksInTheLanguageOfTheMoment_data();
    void dialogAsksInTheLanguageOfTheMoment();
    void nameGetsTextExtension_data();
    void nameGetsTextExtension();
    void savedFileBytes();
    void overwriteKeepsAttributes_data();
    void overwriteKeepsAttributes();
    void cancelledDialogWritesNothing();
    void unwritableTargetIsTold_data();
    void unwritableTargetIsTold();
    void clipboardText();
    void clipboardTextOfLoadedModules_data();
    void clipboardTextOfLoadedModules();
    void pasteToEditorHandsOverTheSameText();
    void everyPasteHasItsOwnFileRemovedAtTheEnd();
    void pasteWithoutAnEditorIsTold_data();
    void pasteWithoutAnEditorIsTold();
    void selectionKeysCopyTheSelectedLines();
    void selectionWithoutTheHeader();
    void selectionOfAnEmptyListDoesNothing();

  private:
    void makeMainWindow();

    // The order of these members matters: they are destroyed from the last to the first, so the
    // window goes before the recorder and the file tree it works with. cleanup keeps the same
    // order.
    std::unique_ptr<QTemporaryDir> out;
    std::unique_ptr<fixture::TestPrefix> prefix;
    std::unique_ptr<RecordingSeam> recorder;
    std::unique_ptr<MainWindow> main;
};

void ListExportTest::init() {
    setGermanLanguage(false);
    out = std::make_unique<QTemporaryDir>();
    prefix = std::make_unique<fixture::TestPrefix>();
    // In code page 437 the byte 0x81 is ü and 0xE1 is ß. The second description is broken after
    // \xE1 because a hex escape takes in all hex digits that follow, and the e of the word is one.
    const struct {
        const char* file;
        const char* module;
        const char* description; // code page 437, as module descriptions are stored
    } files[] = {
        {"DATA/ONE.DLL", "ONE", "First library"},
        {"DATA/TWO.DLL", "TWO",
         "Gr\x81\xE1"
         "e aus M\x81nchen"},
        {"DATA/THREE.DLL", "THREE", "Third library"},
        {"DATA/FOUR.DLL", "FOUR", "Fourth library"},
    };
    for (const auto& f : files) {
        fixture::NeSpec spec;
        spec.moduleName = f.module;
        spec.description = f.description;
        prefix->writeC(QString::fromLatin1(f.file), fixture::neFile(spec));
    }
    // The recorder must exist before the window is built, so that it is in place for whatever the
    // window asks for.
    recorder = std::make_unique<RecordingSeam>();
    makeMainWindow();
    main->listFiles(false);
    // Row 0 is the header line and rows 1 to 4 are the libraries; the selection tests count on
    // this.
    QCOMPARE(main->list()->count(), 5);
}

// Sets the folder and the pattern but lists nothing; init calls listFiles itself, and the test of
// the empty list relies on its absence here. When a window already exists, the new one is built
// before the old one is destroyed.
void ListExportTest::makeMainWindow() {
    main = std::make_unique<MainWindow>(QStringList{QStringLiteral("quillmar")});
    main->setCurrentPath(QStringLiteral("C:\\DATA"));
    main->setPattern(QStringLiteral("*.DLL"));
}

void ListExportTest::cleanup() {
    // The window goes first, while the recorder and the files are still there.
    main.reset();
    recorder.reset();
    prefix.reset();
    out.reset();
    // The language is not held by any of the objects above, so it has to be set back separately or
    // it would carry over to the next test.
    setGermanLanguage(false);
}

void ListExportTest::dialogAsksInTheLanguageOfTheMoment_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::newRow("German") << true << "Liste in Datei speichern"
                            << "Textdateien (*.TXT)|*.txt|Alle Dateien (*.*)|*.*";
    QTest::newRow("English") << false << "Save List To File"
                             << "Textfiles (*.TXT)|*.txt|All Files (*.*)|*.*";
}

void ListExportTest::dialogAsksInTheLanguageOfTheMoment() {
    QFETCH(bool, german);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    // The window was built in English and is not told of the change, so the dialog's texts must be
    // chosen at the moment of the call.
    setGermanLanguage(german);
    // An empty name is the answer of a cancelled dialog; only the request matters here.
    recorder->fileNames.push_back(QString());
    saveListToFile(main.get());
    QCOMPARE(recorder->dialogs.size(), size_t(1));
    QVERIFY(recorder->dialogs[0].save);
    QCOMPARE(recorder->dialogs[0].request.title, title);
    QCOMPARE(recorder->dialogs[0].request.filter, filter);
    QVERIFY(recorder->dialogs[0].request.confirmOverwrite);
    QCOMPARE(recorder->dialogs[0].request.owner, static_cast<QWidget*>(main.get()));
}

void ListExportTest::nameGetsTextExtension_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no dot: .TXT is added") << "LISTE"
                                           << "LISTE.TXT";
    QTest::newRow("own extension is kept") << "LISTE.LOG"
                                           << "LISTE.LOG";
    // Looking for a dot in the whole path would find the one in sub.dir and leave the name without
    // its extension.
    QTest::newRow("a dot in the folder only") << "sub.dir/LISTE"
                                              << "sub.dir/LISTE.TXT";
    QTest::newRow("lower-case extension is kept") << "liste.txt"
                                                  << "liste.txt";
}

void ListExportTest::nameGetsTextExtension() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // The folder has to exist, since saving into a missing one is refused with a message.
    QVERIFY(QDir(out->path()).mkpath(QStringLiteral("sub.dir")));
    recorder->fileNames.push_back(out->filePath(chosen));
    saveListToFile(main.get());
    QVERIFY2(QFile::exists(out->filePath(written)), qPrintable(written));
    // The extension must be part of the name from the start: no file may remain under the bare
    // name either.
    if (chosen != written) QVERIFY(!QFile::exists(out->filePath(chosen)));
    QVERIFY(readAll(out->filePath(written)).startsWith("Tessaly for Windows\r\n"));
}

void ListExportTest::savedFileBytes() {
    setGermanLanguage(true);
    // The listed header must turn German as well, as |Dateiname| is looked for at the end.
    main->applyLanguage();
    const QString target = out->filePath(QStringLiteral("LISTE.TXT"));
    recorder->fileNames.push_back(target);
    // Taken before saving, so that a run across midnight still passes: the stamp may carry this
    // day or the one current at the comparison.
    const QDate before = QDate::currentDate();
    saveListToFile(main.get());
    const QByteArray bytes = readAll(target);

    // Title, empty line, {date,time}, location, empty line, then the lines.
    const QByteArray head = "Tessaly f\xFCr Windows\r\n\r\n";
    QVERIFY(bytes.startsWith(head));
    // The search starts behind the head, which holds line ends of its own.
    const qsizetype stampEnd = bytes.indexOf(crlf, head.size());
    const QString stamp = QString::fromLatin1(bytes.mid(head.size(), stampEnd - head.size()));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^\\{(\\d\\d-\\d\\d-\\d{4}),\\d\\d:\\d\\d:\\d\\d\\}$"))
            .match(stamp);
    QVERIFY2(m.hasMatch(), qPrintable(stamp));
    // The month comes first, in the German text too. A stamp with the day first either fails to
    // parse, there being no month 25, or gives another date.
    const QDate stamped = QDate::fromString(m.captured(1), QStringLiteral("MM-dd-yyyy"));
    QVERIFY(stamped == before || stamped == QDate::currentDate());

    // The stamp has been checked above and is taken over as found, so everything else can be
    // compared byte for byte.
    QByteArray expected = head + stamp.toLatin1() + crlf + "C:\\DATA\\*.DLL" + crlf + crlf;
    expected += expectedFileLines(main->list()->lines());
    QCOMPARE(bytes, expected);

    // A Windows text file: code page 1252, no bare line feeds, no size column.
    QVERIFY(bytes.contains("Gr\xFC\xDF"
                           "e aus M\xFCnchen"));
    // These two bytes are the UTF-8 form of ü, which must not appear in a file of code page 1252.
    QVERIFY(!bytes.contains("\xC3\xBC"));
    // Equal counts mean that every line feed has its carriage return.
    QCOMPARE(bytes.count('\n'), bytes.count(crlf));
    QVERIFY(!bytes.contains(main->list()->line(1).split('\t')[2].toLatin1()));
    QVERIFY(bytes.contains("|Dateiname|"));
    // No wait cursor may stay behind once the call has returned.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void ListExportTest::overwriteKeepsAttributes_data() {
    QTest::addColumn<unsigned>("attributes");
    QTest::addColumn<bool>("readOnlyAfter");
    // A read-only file is replaced all the same and is read-only again afterwards.
    QTest::newRow("read-only file") << unsigned(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE) << true;
    QTest::newRow("no attributes: archive afterwards") << 0u << false;
}

void ListExportTest::overwriteKeepsAttributes() {
    QFETCH(unsigned, attributes);
    QFETCH(bool, readOnlyAfter);
    const QString target = out->filePath(QStringLiteral("OLD.TXT"));
    writeText(target,
              "an older list that is longer than the new one will be, so that a leftover tail would show "
              "up at the end of the file after the new text has been written over it ............");
    QVERIFY(SetFileAttributes(target, attributes));
    // Makes sure that the attribute took hold before the save; otherwise the check after it would
    // prove nothing.
    QCOMPARE(bool(GetFileAttributes(target) & FILE_ATTRIBUTE_READONLY), readOnlyAfter);

    recorder->fileNames.push_back(target);
    saveListToFile(main.get());

    const QByteArray bytes = readAll(target);
    QVERIFY(bytes.startsWith("Tessaly for Windows\r\n"));
    QVERIFY(bytes.endsWith(crlf));
    QVERIFY(!bytes.contains("older list"));
    const unsigned after = GetFileAttributes(target);
    QCOMPARE(bool(after & FILE_ATTRIBUTE_READONLY), readOnlyAfter);
    // The attribute must also show in the real permissions of the file, where read-only means that
    // the owner may not write.
    QCOMPARE(bool(QFile::permissions(target) & QFile::WriteOwner), !readOnlyAfter);
    // Holds for both rows, though the second one starts with no attributes at all.
    QVERIFY(after & FILE_ATTRIBUTE_ARCHIVE);
    QVERIFY(recorder->boxes.empty());
}

void ListExportTest::cancelledDialogWritesNothing() {
    recorder->fileNames.push_back(QString());
    saveListToFile(main.get());
    QCOMPARE(recorder->dialogs.size(), size_t(1));
    // The folder comes new and empty from init, so any entry would have been made by the save.
    QVERIFY(QDir(out->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    QVERIFY(recorder->boxes.empty());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void ListExportTest::unwritableTargetIsTold_data() {
    QTest::addColumn<QString>("chosen"); // below the test's folder unless absolute
    QTest::addColumn<bool>("german");
    QTest::addColumn<bool>("sizeLimit"); // the process may write no more than 64 bytes
    QTest::addColumn<QString>("reason");
    // The expected reason stops at the opening quote, as the name of the folder differs from run
    // to run.
    QTest::newRow("folder does not exist") << "missing/LISTE.TXT" << false << false << "There is no folder '";
    // The parent exists but is a plain file, so a test for mere existence would not be enough.
    QTest::newRow("folder is a file") << "plain/LISTE" << false << false << "There is no folder '";
    // The dot in folder.d counts as an extension, so no .TXT is added and the name meets the
    // folder itself.
    QTest::newRow("name is a folder") << "folder.d" << false << false << "A folder has that name.";
    QTest::newRow("name is a folder, German")
        << "folder.d" << true << false << "Ein Ordner trägt diesen Namen.";
    // Not even root may create a file in /proc.
    QTest::newRow("folder under /proc") << "/proc/LISTE.TXT" << false << false << "Access denied.";
    QTest::newRow("file-size limit") << "old.txt" << false << true
                                     << "The file could not be written completely.";
    QTest::newRow("file-size limit, German")
        << "old.txt" << true << true << "Die Datei ließ sich nicht vollständig schreiben.";
}

void ListExportTest::unwritableTargetIsTold() {
    QFETCH(QString, chosen);
    QFETCH(bool, german);
    QFETCH(bool, sizeLimit);
    QFETCH(QString, reason);
    writeText(out->filePath(QStringLiteral("plain")), "not a folder");
    writeText(out->filePath(QStringLiteral("old.txt")), "the old list");
    QVERIFY(QDir(out->path()).mkdir(QStringLiteral("folder.d")));
    // Taken after the fixtures are in place, so that any file left over by the failed save shows
    // as a difference.
    const QStringList before = QDir(out->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    const QString target = chosen.startsWith('/') ? chosen : out->filePath(chosen);
    setGermanLanguage(german);
    recorder->fileNames.push_back(target);

    rlimit oldLimit{};
    void (*oldHandler)(int) = SIG_DFL;
    if (sizeLimit) {
        // Without the signal ignored, the limit would end the test program.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
        rlimit small = oldLimit;
        // Only the soft limit is lowered, because a process without privileges could not raise the
        // hard one again. The head of the list takes 63 bytes (23 for the title, 23 for the stamp,
        // 17 for the location), so the write breaks off at the first line of the list.
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    saveListToFile(main.get());
    if (sizeLimit) {
        // Undone before the first check, since a failed check leaves the function at once and the
        // limit would then hold for all later tests.
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldHandler);
    }

    QCOMPARE(recorder->boxes.size(), size_t(1));
    const RecordingSeam::Box& box = recorder->boxes[0];
    // Only the opening quote is looked for: plain/LISTE is reported with .TXT added, so no quote
    // need follow the chosen name.
    QVERIFY2(box.text.contains(QLatin1Char('\'') + target), qPrintable(box.text));
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    QVERIFY(box.text.startsWith(german ? QStringLiteral("Die Liste kann nicht")
                                       : QStringLiteral("The list cannot")));
    QCOMPARE(box.type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    QCOMPARE(box.title, windowTitleText());
    QCOMPARE(box.owner, static_cast<QWidget*>(main.get()));
    // One beep, of the same kind as the icon of the box.
    QCOMPARE(recorder->beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});
    // Nothing is lost and nothing is left behind.
    QCOMPARE(QDir(out->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    QCOMPARE(readAll(out->filePath(QStringLiteral("plain"))), QByteArray("not a folder"));
    // Under the size limit this shows that the old list is not touched until the new one is
    // complete.
    QCOMPARE(readAll(out->filePath(QStringLiteral("old.txt"))), QByteArray("the old list"));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void ListExportTest::clipboardText() {
    copyListToClipboard(main.get(), false);
    // Unlike the file, the clipboard text has no date line, and its lines keep the size column and
    // lose the number.
    QString expected = QStringLiteral("Tessaly for Windows\r\n\r\nC:\\DATA\\*.DLL\r\n\r\n");
    for (const QString& line : main->list()->lines())
        expected += afterFirstTab(line) + QStringLiteral("\r\n");
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    // The descriptions arrive as Unicode, converted from code page 437.
    QVERIFY(expected.contains(QString::fromUtf8("Grüße aus München")));
    QVERIFY(recorder->starts.empty());
}

void ListExportTest::clipboardTextOfLoadedModules_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("where");
    QTest::newRow("German") << true << QString::fromUtf8("Tessaly für Windows")
                            << "Geladene Module / Laufende Applikationen";
    QTest::newRow("English") << false << "Tessaly for Windows"
                             << "Loaded Module / Running Applications";
}

void ListExportTest::clipboardTextOfLoadedModules() {
    QFETCH(bool, german);
    QFETCH(QString, title);
    QFETCH(QString, where);
    fixture::ProcTree proc;
    const QString one = prefix->driveC() + QStringLiteral("/DATA/ONE.DLL");
    proc.addProcess(100, one, {one});
    // Points the module list at the made-up process tree. The snapshot must be dropped after the
    // switch, or one taken earlier from another root could be used.
    setProcRoot(proc.root());
    invalidateModuleSnapshot();
    setGermanLanguage(german);
    main->applyLanguage();
    main->listFiles(true);
    // Set back before the checks, because a failed one returns at once and the tree is removed
    // when this function ends.
    setProcRoot(QString());
    invalidateModuleSnapshot();
    QVERIFY(main->modulesMode());
    // The header line and at least the one library of the made-up process.
    QVERIFY(main->list()->count() >= 2);

    copyListToClipboard(main.get(), false);
    const QString text = QGuiApplication::clipboard()->text();
    // In this mode the heading stands where folder and pattern would be.
    QVERIFY2(text.startsWith(title + QStringLiteral("\r\n\r\n") + where + QStringLiteral("\r\n\r\n")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("C:\\DATA\\ONE.DLL")));
}

void ListExportTest::pasteToEditorHandsOverTheSameText() {
    // A stand-in desktop opener, and a temporary folder of our own to look into.
    QTemporaryDir bin;
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    writeText(opener, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Our folder comes first in the search path, so its opener is found before an installed one.
    fixture::ScopedEnv path("PATH", bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    QTemporaryDir temp;
    // Set after both temporary folders were made, so they lie in the usual place and this one
    // holds nothing but the files of the export.
    fixture::ScopedEnv tmpdir("TMPDIR", temp.path().toLocal8Bit());

    copyListToClipboard(main.get(), true);

    const QString text = QGuiApplication::clipboard()->text();
    QVERIFY(text.startsWith(QStringLiteral("Tessaly for Windows\r\n")));
    QCOMPARE(recorder->starts.size(), size_t(1));
    QCOMPARE(recorder->starts[0].program, opener);
    // value(0) gives an empty string when there is no argument, so the next check fails instead of
    // the access going out of range.
    const QString handed = recorder->starts[0].arguments.value(0);
    QVERIFY2(handed.endsWith(QStringLiteral(".txt")), qPrintable(handed));
    QCOMPARE(QFileInfo(handed).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
    // The editor's file is UTF-8, unlike the saved list, which is in code page 1252.
    QCOMPARE(QString::fromUtf8(readAll(handed)), text);
    // Only the renamed file is left, no empty temporary beside it.
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList{QFileInfo(handed).fileName()});
}

void ListExportTest::everyPasteHasItsOwnFileRemovedAtTheEnd() {
    QTemporaryDir bin;
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    writeText(opener, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fixture::ScopedEnv path("PATH", bin.path().toLocal8Bit());
    QTemporaryDir temp;
    fixture::ScopedEnv tmpdir("TMPDIR", temp.path().toLocal8Bit());

    QStringList handed;
    for (int paste = 0; paste < 3; ++paste) {
        // The second paste goes through the selection instead, so both ways must give files of
        // their own and have them removed.
        if (paste == 1)
            copySelectionToClipboard(main.get(), true);
        else
            copyListToClipboard(main.get(), true);
        QCOMPARE(recorder->starts.size(), size_t(paste + 1));
        const QString file = recorder->starts.back().arguments.value(0);
        QVERIFY2(file.endsWith(QStringLiteral(".txt")), qPrintable(file));
        // An editor may still have the file of an earlier paste open, so no name may come twice.
        QVERIFY2(!handed.contains(file), qPrintable(file));
        // Compared within the loop, because the next paste replaces the clipboard.
        QCOMPARE(QString::fromUtf8(readAll(file)), QGuiApplication::clipboard()->text());
        handed << file;
    }
    QStringList names;
    for (const QString& file : handed)
        names << QFileInfo(file).fileName();
    names.sort();
    // All three files must still be there after the last paste. Both lists are sorted by name, as
    // the order of pasting says nothing about the names.
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files, QDir::Name), names);

    // The files go when the window closes, not only when it is destroyed: it still exists at the
    // next check.
    QVERIFY(main->close());
    QVERIFY(QDir(temp.path()).entryList(QDir::Files).isEmpty());
}

void ListExportTest::pasteWithoutAnEditorIsTold_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<bool>("withOpener"); // an opener that does not start, else no program at all
    QTest::addColumn<bool>("noTempFolder");
    QTest::addColumn<QString>("told");
    QTest::newRow("no editor, English")
        << false << false << false << "The list is on the clipboard, but no text editor";
    QTest::newRow("no editor, German")
        << true << false << false
        << "Die Liste steht in der Zwischenablage, aber es ließ sich kein Texteditor";
    QTest::newRow("opener does not start")
        << false << true << false << "The list is on the clipboard, but no text editor";
    QTest::newRow("temporary folder missing") << false << true << true
                                              << "The list is on the clipboard, but the file for the text "
                                                 "editor could not be written in the folder '";
}

void ListExportTest::pasteWithoutAnEditorIsTold() {
    QFETCH(bool, german);
    QFETCH(bool, withOpener);
    QFETCH(bool, noTempFolder);
    QFETCH(QString, told);
    QTemporaryDir bin;
    if (withOpener) {
        const QString opener = bin.filePath(QStringLiteral("xdg-open"));
        writeText(opener, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The start is still recorded but reported as failed, which leads to the message.
        recorder->startSucceeds = false;
    }
    // Nothing but our folder is searched, so an opener installed on the machine cannot be found.
    fixture::ScopedEnv path("PATH", bin.path().toLocal8Bit());
    fixture::ScopedEnv visual("VISUAL");
    // Keeps an editor set in the tester's own environment out of the result.
    visual.unset();
    QTemporaryDir temp;
    // The folder below temp is never made, so writing the file for the editor must fail.
    const QString tempFolder = noTempFolder ? temp.filePath(QStringLiteral("missing")) : temp.path();
    fixture::ScopedEnv tmpdir("TMPDIR", tempFolder.toLocal8Bit());
    setGermanLanguage(german);

    copyListToClipboard(main.get(), true);

    // The clipboard is filled in every row, whatever becomes of the editor, as the message
    // promises.
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(windowTitleText()));
    QCOMPARE(recorder->boxes.size(), size_t(1));
    QVERIFY2(recorder->boxes[0].text.startsWith(told), qPrintable(recorder->boxes[0].text));
    QCOMPARE(recorder->boxes[0].owner, static_cast<QWidget*>(main.get()));
    // The message names what was missing: the folder that could not be written to, or the opener.
    QVERIFY(recorder->boxes[0].text.contains(noTempFolder ? tempFolder : QStringLiteral("xdg-open")));
    QCOMPARE(recorder->boxes[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    // A start is tried only in the row whose opener does not start. With the temporary folder
    // missing there is an opener too, but no file to hand over.
    QCOMPARE(recorder->starts.size(), size_t(withOpener && !noTempFolder ? 1 : 0));
    // The file the editor never got is gone at once.
    QVERIFY(QDir(temp.path()).entryList(QDir::Files).isEmpty());
}

void ListExportTest::selectionKeysCopyTheSelectedLines() {
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    // The offscreen platform does not activate windows by itself.
    QApplication::setActiveWindow(main.get());
    TabListBox* list = main->list();
    list->setFocus();
    QItemSelectionModel* selection = list->selectionModel();
    selection->clearSelection();
    // Row 2 is left out, so copying the whole range from 1 to 4 would show, and so is the header
    // row, which is expected in the copy all the same.
    for (int row : {1, 3, 4})
        selection->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    // A known text, so that a key press without effect cannot pass on what an earlier test left on
    // the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);

    // The header comes once, then the lines in row order without their numbers; a selection has no
    // title and no location.
    const QString expected = main->currentHeaderLine() + QStringLiteral("\r\n") +
                             afterFirstTab(list->line(1)) + QStringLiteral("\r\n") +
                             afterFirstTab(list->line(3)) + QStringLiteral("\r\n") +
                             afterFirstTab(list->line(4)) + QStringLiteral("\r\n");
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    // The header has lost its number column like the other lines and still begins with two empty
    // columns.
    QVERIFY(main->currentHeaderLine().startsWith(QStringLiteral("\t\t|")));
    QVERIFY(recorder->starts.empty());
}

void ListExportTest::selectionWithoutTheHeader() {
    TabListBox* list = main->list();
    QItemSelectionModel* selection = list->selectionModel();
    selection->clearSelection();
    // The header row is selected too, yet it may appear only once, as the heading that every
    // selection gets.
    for (int row : {0, 2})
        selection->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    copySelectionToClipboard(main.get(), false);
    QCOMPARE(QGuiApplication::clipboard()->text(), main->currentHeaderLine() + QStringLiteral("\r\n") +
                                                       afterFirstTab(list->line(2)) + QStringLiteral("\r\n"));
}

void ListExportTest::selectionOfAnEmptyListDoesNothing() {
    makeMainWindow(); // nothing listed yet
    QCOMPARE(main->list()->count(), 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    // Neither the plain copy nor the hand-over to the editor may replace the clipboard or start a
    // program.
    for (bool paste : {false, true}) {
        copySelectionToClipboard(main.get(), paste);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    }
    QVERIFY(recorder->starts.empty());
}

// Builds the QApplication that the window and the clipboard need before any test runs.
QTEST_MAIN(ListExportTest)
#include "ListExportTest.moc"
