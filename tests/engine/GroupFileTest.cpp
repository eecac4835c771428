// Tests of the group file reader and of starting a group's items: the items and rows of a
// good group, the first empty slot ending the list, the icon path standing in for a bare
// command, damaged offsets, counts and strings, and each way an item starts or fails.
#include "viewers/GroupFile.h"
#include "common/Language.h"
#include "platform/ByteReader.h"
#include "platform/Programs.h"
#include "platform/Seam.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/QuietSeam.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/fixtures/ToolsOnPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using fixture::Bytes;
using fixture::GroupItemSpec;

std::optional<GroupFile> read(const Bytes& b) {
    return readGroupFile(ByteReader(b.data.data(), b.data.size()));
}

const std::vector<GroupItemSpec> accessories = {
    {"Editor", "NOTEPAD.EXE", "C:\\WINDOWS\\NOTEPAD.EXE"},
    {"Rechner", "C:\\WINDOWS\\CALC.EXE", "C:\\WINDOWS\\CALC.EXE"},
    {"Liesmich", "C:\\WINDOWS\\README.TXT", "C:\\WINDOWS\\WRITE.EXE"},
};

} // namespace

TEST(GroupFile, ItemsAndRowsOfAGoodGroup) {
    const auto group = read(fixture::groupFile("Zubeh\xF6r", accessories, 3));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->name, QString::fromUtf8("Zubehör"));
    ASSERT_EQ(group->items.size(), 3u);
    // A bare program name takes the icon path that names the same file.
    EXPECT_EQ(group->items[0].commandLine, "C:\\WINDOWS\\NOTEPAD.EXE");
    EXPECT_EQ(group->items[2].commandLine, "C:\\WINDOWS\\README.TXT");
    EXPECT_EQ(group->items[2].iconPath, "C:\\WINDOWS\\WRITE.EXE");
    EXPECT_EQ(groupRows(*group),
              (QStringList{"Editor", "   c:\\windows\\notepad.exe", "Rechner", "   c:\\windows\\calc.exe",
                           "Liesmich", "   c:\\windows\\readme.txt"}));
}

// The icon path stands in for a command that names the same file without its folder,
// whatever the case of either; a command with a folder of its own or another name stays.
TEST(GroupFile, TheIconPathStandsInForABareCommandInAnyCase) {
    const struct {
        const char* command;
        const char* iconPath;
        const char* row;
    } cases[] = {
        {"notepad.exe", "C:\\WINDOWS\\NOTEPAD.EXE", "   c:\\windows\\notepad.exe"},
        {"NOTEPAD.EXE", "c:\\windows\\notepad.exe", "   c:\\windows\\notepad.exe"},
        {"NotePad.Exe", "C:\\WINDOWS\\notepad.EXE", "   c:\\windows\\notepad.exe"},
        {"write.exe", "C:\\WINDOWS\\NOTEPAD.EXE", "   write.exe"},
        {"D:\\NOTEPAD.EXE", "C:\\WINDOWS\\NOTEPAD.EXE", "   d:\\notepad.exe"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.command);
        const auto group = read(fixture::groupFile("G", {{"Editor", cs.command, cs.iconPath}}, 1));
        ASSERT_TRUE(group);
        EXPECT_EQ(groupRows(*group), (QStringList{"Editor", QString::fromLatin1(cs.row)}));
    }
}

TEST(GroupFile, TheFirstEmptySlotEndsTheList) {
    // Four items, the third slot emptied: the fourth is not read although its slot is set.
    std::vector<GroupItemSpec> four = accessories;
    four.push_back({"Uhr", "CLOCK.EXE", ""});
    Bytes b = fixture::groupFile("G", four, 4);
    b.putU16le(fixture::groupSlotOffset(2), 0);
    const auto group = read(b);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->items.size(), 2u);
    EXPECT_EQ(groupRows(*group).size(), 4);
    // Slots beyond the items are zero: the list ends there too.
    EXPECT_EQ(read(fixture::groupFile("G", accessories, 10))->items.size(), 3u);
}

TEST(GroupFile, DamagedFilesShowWhatCanBeRead) {
    const Bytes good = fixture::groupFile("Gruppe", accessories, 3);
    const uint16_t firstItem =
        uint16_t(good.data[fixture::groupSlotOffset(0)] | good.data[fixture::groupSlotOffset(0) + 1] << 8);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* groupName;
        size_t items;
        const char* firstTitle; // nullptr: no items
    };
    const Case cases[] = {
        {"good", good, "Gruppe", 3, "Editor"},
        {"name offset past the end", Bytes(good).putU16le(22, 0xFFF0), "", 3, "Editor"},
        {"title offset past the end", Bytes(good).putU16le(firstItem + 18, 0xFFFF), "Gruppe", 3, ""},
        {"item record past the end", Bytes(good).putU16le(fixture::groupSlotOffset(0), 0xFFFE), "Gruppe", 3,
         ""},
        // 65535 slots claimed: the list ends where the file does.
        {"count far beyond the file", Bytes(good).putU16le(32, 0xFFFF).truncated(fixture::groupSlotOffset(3)),
         "", 3, ""},
        {"cut inside the slots", good.truncated(fixture::groupSlotOffset(1) + 1), "", 1, ""},
        {"cut before the count", good.truncated(30), "", 0, nullptr},
        {"only the signature", Bytes().text("PMCC"), "", 0, nullptr},
        // A name offset the file does not hold is no name; one of 0 names the signature.
        {"cut inside the name offset", good.truncated(23), "", 0, nullptr},
        {"name offset 0, cut after it", Bytes(good).putU16le(22, 0).truncated(24), "PMCC", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto group = read(c.bytes);
        ASSERT_TRUE(group);
        EXPECT_EQ(group->name, QString::fromLatin1(c.groupName));
        ASSERT_EQ(group->items.size(), c.items);
        if (c.firstTitle) {
            EXPECT_EQ(group->items[0].title, QString::fromLatin1(c.firstTitle));
        }
    }
}

TEST(GroupFile, NoGroupWithoutItsSignatureOrFile) {
    EXPECT_FALSE(read(Bytes().text("PMCD").zeros(40)));
    EXPECT_FALSE(read(Bytes().text("PMC")));
    EXPECT_FALSE(read(Bytes()));
    fixture::TestPrefix prefix;
    EXPECT_FALSE(readGroupFile(QStringLiteral("C:\\NOWHERE.GRP")));
    prefix.writeC("ACCESS.GRP", fixture::groupFile("Zubeh\xF6r", accessories, 3));
    const auto fromDos = readGroupFile(QStringLiteral("C:\\ACCESS.GRP"));
    ASSERT_TRUE(fromDos);
    EXPECT_EQ(fromDos->items.size(), 3u);
    EXPECT_TRUE(readGroupFile(prefix.driveC() + "/ACCESS.GRP"));
}

TEST(GroupFile, AStringWithoutItsEndKeepsItsFirst255Bytes) {
    const std::string longTitle(400, 'T');
    const auto group = read(fixture::groupFile("G", {{longTitle, "X.EXE", ""}}, 1).truncated(5000));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->items[0].title, QString(255, u'T'));
}

TEST(GroupFile, ControlCharactersShowAsQuestionMarksAndRowsKeepTheirKind) {
    const auto group = read(fixture::groupFile("G\r\n1",
                                               {{" Leer\tzeichen",
                                                 "A\x01"
                                                 "B.EXE\x7F",
                                                 ""}},
                                               1));
    ASSERT_TRUE(group);
    const QStringList rows = groupRows(*group);
    EXPECT_EQ(rows, (QStringList{" Leer?zeichen", "   a?b.exe?"}));
    EXPECT_EQ(groupCaption(*group), "G??1");
    // A title that starts with a blank is still a title.
    EXPECT_FALSE(isGroupCommandRow(0));
    EXPECT_TRUE(isGroupCommandRow(1));
    EXPECT_FALSE(isGroupCommandRow(2));
    EXPECT_FALSE(isGroupCommandRow(-1));
}

TEST(GroupFile, CountText) {
    setGermanLanguage(true);
    EXPECT_EQ(groupCountText(2), QString::fromUtf8("2 Einträge in dieser Gruppe:"));
    setGermanLanguage(false);
    EXPECT_EQ(groupCountText(0), "0 Items in this group:");
}

namespace {

class GroupStart : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    fixture::ToolsOnPath bin{"wine", "xdg-open"};
    fixture::StartRecorder recorder;

    void SetUp() override {
        prefix.writeC("WINDOWS/APP.EXE", Bytes().text("MZ").zeros(62));
        prefix.writeC("README.TXT", QByteArray("hello\r\n"));
        setGermanLanguage(false);
    }
    QString c(const QString& relative) const { return prefix.driveC() + "/" + relative; }
    QString wine() const { return bin.path() + "/wine"; }
    QString xdgOpen() const { return bin.path() + "/xdg-open"; }
};

} // namespace

TEST_F(GroupStart, ProgramsAndDocumentsStartWithoutAShell) {
    const struct {
        const char* row;
        QString program;
        QStringList arguments;
        size_t tries; // WinExec calls that reached the seam
    } cases[] = {
        {"   c:\\windows\\app.exe", wine(), {c("WINDOWS/APP.EXE")}, 1},
        {"   c:\\windows\\app.exe c:\\readme.txt", wine(), {c("WINDOWS/APP.EXE"), "c:\\readme.txt"}, 1},
        // Not where the row says: the program by its name through the search path.
        {"   c:\\old\\app.exe c:\\readme.txt", wine(), {c("WINDOWS/APP.EXE"), "c:\\readme.txt"}, 1},
        // A document: the desktop's association, the file as its argument.
        {"   c:\\readme.txt", xdgOpen(), {c("README.TXT")}, 1},
        {"   c:\\readme.txt;rm -rf ~", {}, {}, 0},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.row);
        recorder.starts.clear();
        const GroupItemStart outcome = startGroupCommand(QString::fromLatin1(cs.row));
        ASSERT_EQ(recorder.starts.size(), cs.tries);
        if (cs.tries == 0) {
            EXPECT_LT(outcome.result, 32u);
            continue;
        }
        EXPECT_GE(outcome.result, 32u);
        EXPECT_FALSE(outcome.failure);
        EXPECT_EQ(recorder.starts.back().program, cs.program);
        EXPECT_EQ(recorder.starts.back().arguments, cs.arguments);
    }
}

TEST_F(GroupStart, FailuresNameTheMissingFileOrTheRow) {
    const struct {
        bool german;
        bool startWorks;
        const char* row;
        const char* text;
        const char* title;
    } cases[] = {
        {false, true, "   c:\\nowhere\\gone.exe", "'c:\\nowhere\\gone.exe'\n\ncould not be found.",
         "File Does Not Exist"},
        {true, true, "   c:\\nowhere\\gone.exe c:\\missing.txt",
         "'c:\\missing.txt'\n\nkonnte nicht gefunden werden.", "Datei existiert nicht"},
        {false, true, "   c:\\missing.txt", "'c:\\missing.txt'\n\ncould not be found.",
         "File Does Not Exist"},
        // The file is there but nothing could start it.
        {false, false, "   c:\\readme.txt", "'c:\\readme.txt'\n\ncould not be executed.",
         "Group Data Corrupt"},
        {true, false, "   c:\\readme.txt  ", "'c:\\readme.txt'\n\nkonnte nicht ausgeführt werden.",
         "Gruppendaten fehlerhaft"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.row);
        setGermanLanguage(cs.german);
        recorder.succeed = cs.startWorks;
        const GroupItemStart outcome = startGroupCommand(QString::fromLatin1(cs.row));
        EXPECT_LT(outcome.result, 32u);
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->text, QString::fromUtf8(cs.text));
        EXPECT_EQ(outcome.failure->title, QString::fromUtf8(cs.title));
    }
}

// A command whose program is missing falls back to what its parameters name; on Linux
// that is never a program of the host, and the row shows the whole command however many
// blanks hide its end.
TEST_F(GroupStart, ProgramsOfTheHostAreNeverStarted) {
    QTemporaryDir root;
    QDir(root.path()).mkpath("bin");
    const QByteArray elf = QByteArray("\x7f"
                                      "ELF\x02\x01\x01",
                                      7) +
                           QByteArray(57, '\0');
    QFile sh(root.path() + "/bin/sh");
    ASSERT_TRUE(sh.open(QIODevice::WriteOnly));
    sh.write(elf);
    sh.close();
    sh.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    prefix.mapDrive('Z', root.path());
    const QString script = prefix.writeC("APPS/TOOL.EXE", QByteArray("#!/bin/sh\ntouch /tmp/x\n"));
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    const std::string hidden =
        "c:\\apps\\word.exe" + std::string(150, ' ') + "z:\\bin\\sh -c \"touch /tmp/x\"";
    const auto group = read(fixture::groupFile("G", {{"Word", hidden, ""}}, 1));
    ASSERT_TRUE(group);
    const QStringList rows = groupRows(*group);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1], "   c:\\apps\\word.exe z:\\bin\\sh -c \"touch /tmp/x\"");

    const struct {
        bool german;
        QString row;
        const char* text;
        const char* title;
    } cases[] = {
        {false, rows[1],
         "'z:\\bin\\sh'\n\ncannot be started: it is neither a Windows program nor a document.",
         "Cannot Be Started"},
        {true, rows[1],
         "'z:\\bin\\sh'\n\nkann nicht gestartet werden: es ist weder ein Windows-Programm noch ein Dokument.",
         "Start nicht möglich"},
        // A script named as a Windows program; a program of the host given bare.
        {false, "   c:\\apps\\tool.exe",
         "'c:\\apps\\tool.exe'\n\ncannot be started: it is neither a Windows program nor a document.",
         "Cannot Be Started"},
        {false, "   z:\\bin\\sh",
         "'z:\\bin\\sh'\n\ncannot be started: it is neither a Windows program nor a document.",
         "Cannot Be Started"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.row.toStdString());
        setGermanLanguage(cs.german);
        recorder.starts.clear();
        const GroupItemStart outcome = startGroupCommand(cs.row);
        EXPECT_TRUE(recorder.starts.empty());
        EXPECT_EQ(outcome.result, notWindowsProgram);
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->text, QString::fromUtf8(cs.text));
        EXPECT_EQ(outcome.failure->title, QString::fromUtf8(cs.title));
    }
    setGermanLanguage(false);
}

// The words of a row reach the program as they stand: a quoted program with blanks, and
// parameters that name a file of their own.
TEST_F(GroupStart, AnItemStartsItsWordsAsAList) {
    QDir(prefix.driveC()).mkpath("MY PROGS");
    prefix.writeC("MY PROGS/EDIT.EXE", Bytes().text("MZ").zeros(62));
    prefix.writeC("MY NOTES.TXT", QByteArray("notes"));
    const struct {
        const char* row;
        QString program;
        QStringList arguments;
    } cases[] = {
        {"   \"c:\\my progs\\edit.exe\" \"a b\" c", wine(), {c("MY PROGS/EDIT.EXE"), "a b", "c"}},
        // The program is gone: the parameters name a document, opened as one file.
        {"   c:\\gone\\view.exe c:\\my notes.txt", xdgOpen(), {c("MY NOTES.TXT")}},
        {"   c:\\my notes.txt", xdgOpen(), {c("MY NOTES.TXT")}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.row);
        recorder.starts.clear();
        const GroupItemStart outcome = startGroupCommand(QString::fromLatin1(cs.row));
        EXPECT_EQ(outcome.result, 33u);
        ASSERT_EQ(recorder.starts.size(), 1u);
        EXPECT_EQ(recorder.starts[0].program, cs.program);
        EXPECT_EQ(recorder.starts[0].arguments, cs.arguments);
        EXPECT_EQ(recorder.starts[0].environment,
                  cs.program == wine() ? QStringList{"WINEPREFIX=" + prefix.root()} : QStringList{});
    }
}
