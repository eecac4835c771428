// The trash box's rules without windows: the trash list, which options show for how many
// entries, the message texts and types, and the checked deletion of files in a test prefix:
// vanished, changed, a symbolic link, a folder, a seam that refuses, two files whose
// names differ only in case or decode to one text, and folders swapped for links or
// other folders before and while a file is deleted.
#include "details/Deletion.h"

#include "common/Language.h"
#include "listing/Listing.h"
#include "platform/HostFiles.h"
#include "platform/Seam.h"
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/QuietSeam.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Deletes through the real service unless the host path is to be refused with an errno.
struct DeleteSeam : fixture::QuietSeam {
    // Host paths in the order the seam was called, refused ones included, so an empty vector shows
    // that no deletion was even tried.
    std::vector<QByteArray> asked;
    // Maps the exact host bytes of a path to the errno to report. The lookup is by bytes, so a key
    // that differs in case from the file's name on the host refuses nothing; tests build the keys
    // with hostBytes().
    std::map<QByteArray, int> refusals;
    EntryRemoval removeEntry(const QByteArray& hostBytes, const FileIdentity& expected) override {
        asked.push_back(hostBytes);
        const auto refused = refusals.find(hostBytes);
        // The expected identity is handed on unchanged, so files that are not refused go through
        // the real check and really vanish from the prefix.
        if (refused == refusals.end()) return removeEntryIfUnchanged(hostBytes, expected);
        // Only the error is filled in. The outcome keeps its default, which deleteCheckedFile and
        // performTrashOption turn into a failure carrying this errno.
        EntryRemoval r;
        r.error = refused->second;
        return r;
    }
};

// Each test gets its own fixture object, so the prefix, the refusals and the record of calls start
// fresh. The prefix is declared before the seam and therefore outlives it.
class Deletion : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    DeleteSeam seam;
    // The language is state shared by the whole process. It is set to English both before and
    // after each test, so an assertion that ends a test early cannot leave German on for the next
    // one.
    void SetUp() override { setGermanLanguage(false); }
    void TearDown() override { setGermanLanguage(false); }
    // C:\TRASH\<name> with these bytes; returns the DOS path.
    QString file(const QString& name, const QByteArray& bytes = "data") {
        // The returned DOS path repeats the name in the same case as on the host, so tests can
        // compare it directly with the paths that the list, the questions and the failures give
        // back.
        prefix.writeC("TRASH/" + name, bytes);
        return "C:\\TRASH\\" + name;
    }
    // Joins text only and does not look at the disk, so it can also name a file that is already
    // gone or not yet made.
    QString host(const QString& name) const { return prefix.driveC() + "/TRASH/" + name; }
    // The spelling under which the seam receives a file, and so the right key for refusals.
    QByteArray hostBytes(const QString& name) const { return QFile::encodeName(host(name)); }
    // The question callback for deletions that must go through silently. A call is recorded as a
    // failure but does not stop the test, and the answer No leaves the file in place. ADD_FAILURE
    // is used because the fatal FAIL cannot stand in a function that returns a value.
    static bool noQuestion(const QString&) {
        ADD_FAILURE() << "asked about an unchanged file";
        return false;
    }
};

// The array index is the option number taken by performTrashOption: 0 and 1 take the selected
// entry or all entries off the list, 2 and 3 delete the selected file or all files. With one entry
// the two options for all are hidden and 2 is preselected; from two entries on all four show and 3
// is preselected. With none, -1 means no preselection.
TEST(TrashBoxRules, OptionsFollowTheCount) {
    const struct {
        int count;
        std::array<bool, 4> visible;
        int preselected;
        bool ok;
        const char* countText;
    } cases[] = {
        {0, {false, false, false, false}, -1, false, ""},
        {1, {true, false, true, false}, 2, true, "[1]"},
        {2, {true, true, true, true}, 3, true, "[2]"},
        {3, {true, true, true, true}, 3, true, "[3]"},
    };
    for (const auto& c : cases) {
        // The view depends on the count alone, so no list or window has to be built to test it.
        const TrashBoxView v = trashBoxViewOnShow(c.count);
        EXPECT_EQ(v.optionVisible, c.visible) << c.count;
        EXPECT_EQ(v.preselected, c.preselected) << c.count;
        EXPECT_EQ(v.okEnabled, c.ok) << c.count;
        EXPECT_EQ(v.countText, QString::fromLatin1(c.countText)) << c.count;
    }
}

// add() returns the index of the entry, whether it is new or was there before, so a repeated index
// in the checks below means that no second entry was made.
TEST_F(Deletion, TheListKeepsOneEntryPerHostFile) {
    // ONE.DLL and one.dll are two files; C:\A\ONE.DLL collected again as c:\a\one.dll
    // is the same file; a path on an unmapped drive is known by its text alone.
    prefix.writeC("A/ONE.DLL", QByteArray("1"));
    prefix.writeC("A/one.dll", QByteArray("22"));
    prefix.writeC("B/TWO.DLL", QByteArray("3"));
    TrashList list;
    EXPECT_EQ(list.add("C:\\A\\ONE.DLL"), 0);
    EXPECT_EQ(list.add("C:\\B\\TWO.DLL"), 1);
    // An exact match in case wins: one.dll has a host file of its own, so it becomes entry 2
    // instead of being taken for ONE.DLL at 0.
    EXPECT_EQ(list.add("C:\\A\\one.dll"), 2);
    // No host file is spelled two.dll, so the path resolves without regard to case to B/TWO.DLL,
    // which is already entry 1.
    EXPECT_EQ(list.add("c:\\b\\two.dll"), 1);
    // Without a host file to compare, the two spellings of the path are matched as text without
    // regard to case, so both give index 3.
    EXPECT_EQ(list.add("Q:\\GONE.DLL"), 3);
    EXPECT_EQ(list.add("q:\\gone.dll"), 3);
    EXPECT_EQ(list.count(), 4);
    // The entry keeps the spelling found on the host, which is what tells ONE.DLL and one.dll
    // apart when one of them is deleted.
    EXPECT_EQ(list.at(0).hostBytes, QFile::encodeName(prefix.driveC() + "/A/ONE.DLL"));
    EXPECT_EQ(list.at(2).hostBytes, QFile::encodeName(prefix.driveC() + "/A/one.dll"));
    EXPECT_EQ(list.find(collectedFileOf("C:\\b\\Two.dll")), 1);
    // A path that is merely the beginning of a listed one does not match.
    EXPECT_EQ(list.find(collectedFileOf("C:\\B\\TWO.DL")), -1);
    // Index 3 is the last of four entries. Once it is removed the last valid index is 2, and the
    // selection has to move there.
    list.setSelected(3);
    list.removeAt(3);
    EXPECT_EQ(list.selected(), 2); // the selection stays within the list
    list.removeAt(5);              // out of range: nothing happens
    EXPECT_EQ(list.count(), 3);
}

TEST(TrashBoxRules, MessagesInBothLanguages) {
    // The path carries a control character, which each text must show as a question mark. The hex
    // escape ends before the t, because t is not a hex digit. The mixed case shows which texts
    // turn the path to capitals: the two about collecting do, the delete question does not.
    const QString path = QStringLiteral("C:\\Windows\\Sys\x01tem\\old.dll");
    const struct {
        bool german;
        // The three builders share one signature and differ only in wording, type and title, so
        // one loop can run them all.
        BoxText (*make)(const QString&);
        const char16_t* text;
        unsigned type;
        const char16_t* title;
    } cases[] = {
        {false, collectQuestion, u"The file\n\nC:\\WINDOWS\\SYS?TEM\\OLD.DLL\n\nwill be moved to the trash bin.", 33,
         u"Delete"},
        {true, collectQuestion, u"Die Datei\n\nC:\\WINDOWS\\SYS?TEM\\OLD.DLL\n\nwird in den Mülleimer verschoben.",
         33, u"Löschen"},
        {false, alreadyCollectedNote, u"C:\\WINDOWS\\SYS?TEM\\OLD.DLL\n\nhas already been noticed to be deleted.", 64,
         u"Delete File"},
        {true, alreadyCollectedNote, u"C:\\WINDOWS\\SYS?TEM\\OLD.DLL\n\nwar bereits zum Löschen vorgemerkt.", 64,
         u"Datei löschen"},
        {false, deleteQuestion, u"'C:\\Windows\\Sys?tem\\old.dll'", 289, u"Delete File"},
        {true, deleteQuestion, u"'C:\\Windows\\Sys?tem\\old.dll'", 289, u"Datei löschen"},
    };
    for (const auto& c : cases) {
        // The builders read the language when they are called, so it has to be set before make().
        setGermanLanguage(c.german);
        const BoxText box = c.make(path);
        EXPECT_EQ(box.text, QString::fromUtf16(c.text));
        EXPECT_EQ(box.type, c.type);
        EXPECT_EQ(box.title, QString::fromUtf16(c.title));
    }
    // The remaining texts take no path and are checked outside the table, first in English and
    // then in German.
    setGermanLanguage(false);
    EXPECT_EQ(endQuestion().text,
              "There are still some collected files in the list.\nDo you want them to be deleted now?");
    EXPECT_EQ(endQuestion().type, 547u);
    EXPECT_EQ(endQuestion().title, "TrashBox");
    EXPECT_EQ(moduleLoadedWarning().type, 276u);
    EXPECT_EQ(moduleLoadedWarning().title, "A T T E N T I O N");
    setGermanLanguage(true);
    EXPECT_EQ(endQuestion().title, "Abfalleimer");
    EXPECT_EQ(endQuestion().text, QString::fromUtf8("Es befinden sich noch zum Löschen gesammelte Dateien in der "
                                                    "Liste.\nSollen diese jetzt gelöscht werden?"));
    EXPECT_EQ(moduleLoadedWarning().title, "A C H T U N G");
    EXPECT_EQ(moduleLoadedWarning().text,
              QString::fromUtf8("Dieses Modul ist augenblicklich im Speicher!\n\nSind Sie sicher, daß Sie die "
                                "Datei löschen wollen?"));
    setGermanLanguage(false);
}

TEST(TrashBoxRules, FailureReportNamesEveryFileAndItsReason) {
    // This test does not use the Deletion fixture, so it has to set the language itself and leave
    // it at English in the end.
    setGermanLanguage(true);
    // The second argument says whether the files stay in the trash list. With true the report
    // closes with a sentence about the trash box, with false that sentence is missing.
    BoxText box = failureReport({{"C:\\A.DLL", ENOENT}, {"D:\\B.DLL", EROFS}}, true);
    EXPECT_EQ(box.type, 48u);
    EXPECT_TRUE(box.text.contains("C:\\A.DLL\nDie Datei ist nicht mehr vorhanden.")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QString::fromUtf8("D:\\B.DLL\nDer Datenträger ist schreibgeschützt.")));
    EXPECT_TRUE(box.text.contains("Abfalleimer vorgemerkt"));
    setGermanLanguage(false);
    box = failureReport({{"C:\\A.DLL", EACCES}}, false);
    EXPECT_TRUE(box.text.startsWith("This file was not deleted:\n\nC:\\A.DLL\nAccess was denied"));
    EXPECT_FALSE(box.text.contains("trash box"));
    // Many failures stay a box that fits on a screen.
    std::vector<DeletionFailure> many;
    // Forty failures named F0 to F39. The report names the first twelve, so F11 is the last one
    // shown, F12 is missing, and the closing count is 40 - 12 = 28.
    for (int i = 0; i < 40; ++i)
        many.push_back({QStringLiteral("C:\\F%1.DLL").arg(i), ENOENT});
    box = failureReport(many, true);
    EXPECT_TRUE(box.text.contains("C:\\F11.DLL"));
    EXPECT_FALSE(box.text.contains("C:\\F12.DLL"));
    EXPECT_TRUE(box.text.contains("... and 28 more."));
}

TEST(TrashBoxRules, FailureReportSpeaksOfOneFileOrOfSeveral) {
    // The heading and the closing sentence agree with the number of files, in both languages.
    const struct {
        bool german;
        // One file needs the singular, two or more the plural. Thirteen is one more than the
        // report names singly, so that row shows that the closing sentence still comes last after
        // a shortened list.
        int files;
        bool kept;
        const char* heading;
        const char* closing; // nullptr: the box ends with the last reason
    } cases[] = {
        {false, 1, true, "This file was not deleted:", "It stays marked in the trash box."},
        {false, 2, true, "These files were not deleted:", "They stay marked in the trash box."},
        {false, 1, false, "This file was not deleted:", nullptr},
        {false, 3, false, "These files were not deleted:", nullptr},
        {true, 1, true, "Diese Datei wurde nicht gelöscht:", "Sie bleibt im Abfalleimer vorgemerkt."},
        {true, 2, true, "Diese Dateien wurden nicht gelöscht:", "Sie bleiben im Abfalleimer vorgemerkt."},
        {true, 1, false, "Diese Datei wurde nicht gelöscht:", nullptr},
        {true, 13, true, "Diese Dateien wurden nicht gelöscht:", "Sie bleiben im Abfalleimer vorgemerkt."},
    };
    for (const auto& c : cases) {
        // A failure inside the loop would otherwise not tell which row it belongs to.
        SCOPED_TRACE(std::string(c.heading) + " " + std::to_string(c.files) + (c.kept ? " kept" : ""));
        setGermanLanguage(c.german);
        std::vector<DeletionFailure> failures;
        for (int i = 0; i < c.files; ++i)
            failures.push_back({QStringLiteral("C:\\F%1.DLL").arg(i), ENOENT});
        const QString text = failureReport(failures, c.kept).text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.heading) + "\n\nC:\\F0.DLL\n")) << text.toStdString();
        // Fetched after the language was set, since the reason's text depends on it. Each failure
        // in the table has the same errno, so this is also the reason of the last file.
        const QString lastReason = deletionReason(ENOENT);
        if (c.closing) {
            EXPECT_TRUE(text.endsWith("\n\n" + QString::fromUtf8(c.closing))) << text.toStdString();
        } else {
            // The rows without a closing sentence have at most three files, so the list is not
            // shortened and the last file's reason really ends the box.
            EXPECT_TRUE(text.endsWith("\n" + lastReason)) << text.toStdString();
        }
        // No closing sentence of the other number, or of the other language, slips in.
        for (const char* other : {"They stay ", "It stays ", "Sie bleiben ", "Sie bleibt "}) {
            if (c.closing && QString::fromUtf8(c.closing).startsWith(QString::fromUtf8(other))) continue;
            EXPECT_FALSE(text.contains(QString::fromUtf8(other))) << other;
        }
    }
    setGermanLanguage(false);
}

TEST_F(Deletion, AnUnchangedFileGoesWithoutAQuestion) {
    const QString path = file("OLD.DLL");
    // The identity is taken immediately before the deletion, so it matches what the deletion finds
    // and no question may come.
    const DeleteResult r = deleteCheckedFile(collectedFileOf(path), noQuestion);
    EXPECT_EQ(r.outcome, DeleteOutcome::Deleted);
    EXPECT_FALSE(QFileInfo::exists(host("OLD.DLL")));
}

TEST_F(Deletion, AChangedFileIsAskedAboutAgain) {
    // Each way a file can change between collecting and deleting: its size, its time,
    // another file put in its place.
    const struct {
        const char* what;
        // The assertions inside these functions only leave the function itself, not the test, so a
        // change that did not work shows up again as a missing question below.
        std::function<void(const QString& hostPath)> change;
    } cases[] = {
        {"size", [](const QString& h) {
             // Four bytes grow to eight. The file object closes at the end of the function, so the
             // new size is on disk before the deletion looks.
             QFile f(h);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("more");
         }},
        {"time", [](const QString& h) {
             // Opening for reading and writing does not truncate, so the content and size stay the
             // same and only the time differs. A whole hour is a clear difference even on a file
             // system with coarse time stamps.
             QFile f(h);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
         }},
        {"replaced", [](const QString& h) {
             // Made before the old one goes, so that it cannot reuse its inode.
             QFile f(h + ".new");
             // The new file has the same four bytes as the old one, so its size cannot give it
             // away. It is closed before the rename so that its content is complete when it takes
             // over the name.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("data");
             f.close();
             ASSERT_EQ(::rename(QFile::encodeName(h + ".new").constData(), QFile::encodeName(h).constData()), 0);
         }},
    };
    for (const auto& c : cases) {
        // With No first, the file is still there when the next round writes it again; with Yes it
        // is gone and made anew.
        for (const bool answer : {false, true}) {
            const QString path = file("CHANGED.DLL");
            // Has to be taken before the change, because the deletion compares the file it finds
            // with this identity.
            const CollectedFile collected = collectedFileOf(path);
            c.change(host("CHANGED.DLL"));
            std::vector<QString> asked;
            const DeleteResult r = deleteCheckedFile(collected, [&](const QString& p) {
                asked.push_back(p);
                return answer;
            });
            // Fatal, because the next check reads the first element.
            ASSERT_EQ(asked.size(), 1u) << c.what;
            EXPECT_EQ(asked[0], path);
            // The answer alone decides: No gives Kept and leaves the file, Yes gives Deleted and
            // removes the changed file.
            EXPECT_EQ(r.outcome, answer ? DeleteOutcome::Deleted : DeleteOutcome::Kept) << c.what;
            EXPECT_EQ(QFileInfo::exists(host("CHANGED.DLL")), !answer) << c.what;
        }
    }
    // The question names the file.
    EXPECT_TRUE(changedQuestion("C:\\TRASH\\CHANGED.DLL").text.contains("C:\\TRASH\\CHANGED.DLL"));
}

TEST_F(Deletion, AVanishedFileFailsAndIsNotCountedAsDeleted) {
    const QString path = file("GONE.DLL");
    // Collected while the file still exists, so the entry remembers an identity that nothing on
    // disk has any more after the removal.
    const CollectedFile collected = collectedFileOf(path);
    ASSERT_TRUE(QFile::remove(host("GONE.DLL")));
    // A missing file is a failure with ENOENT and not a change to ask about, which is why
    // noQuestion is passed.
    const DeleteResult r = deleteCheckedFile(collected, noQuestion);
    EXPECT_EQ(r.outcome, DeleteOutcome::Failed);
    EXPECT_EQ(r.error, ENOENT);
    // A file that was missing when it was collected and is there now is another file.
    file("GONE.DLL");
    // The collected entry still holds the identity of the removed file. The new one has the same
    // name and bytes but is not that file, so one question comes, and the answer No keeps it.
    int questions = 0;
    EXPECT_EQ(deleteCheckedFile(collected, [&](const QString&) { return ++questions, false; }).outcome,
              DeleteOutcome::Kept);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(QFileInfo::exists(host("GONE.DLL")));
}

TEST_F(Deletion, ASymbolicLinkGoesAndItsTargetStays) {
    file("TARGET.DLL");
    ASSERT_TRUE(QFile::link(host("TARGET.DLL"), host("LINK.DLL")));
    const QString link = "C:\\TRASH\\LINK.DLL";
    const CollectedFile collected = collectedFileOf(link);
    // The identity describes the link and not the file behind it, so the deletion compares and
    // removes the link.
    EXPECT_TRUE(collected.identity.isLink);
    EXPECT_EQ(deleteCheckedFile(collected, noQuestion).outcome, DeleteOutcome::Deleted);
    // Two checks are needed because exists() follows a link: it is also false for a link whose
    // target is missing. Only isSymLink() shows that the entry itself has gone.
    EXPECT_FALSE(QFileInfo(host("LINK.DLL")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(host("LINK.DLL")));
    EXPECT_TRUE(QFileInfo::exists(host("TARGET.DLL")));
    // A dangling link is deleted too.
    ASSERT_TRUE(QFile::link(host("NOWHERE.DLL"), host("DANGLING.DLL")));
    const QString dangling = "C:\\TRASH\\DANGLING.DLL";
    EXPECT_EQ(deleteCheckedFile(collectedFileOf(dangling), noQuestion).outcome, DeleteOutcome::Deleted);
    // exists() would have been false even before the deletion, as the target never existed, so
    // only this check proves anything here.
    EXPECT_FALSE(QFileInfo(host("DANGLING.DLL")).isSymLink());
}

TEST_F(Deletion, TheRealServiceRefusesFoldersAndUnmappedDrives) {
    ASSERT_TRUE(QDir().mkpath(host("FOLDER.DLL")));
    // This call takes a DOS path and compares no identity; the errno is its return value.
    EXPECT_EQ(removeFileEntry("C:\\TRASH\\FOLDER.DLL"), EISDIR);
    const CollectedFile folder = collectedFileOf("C:\\TRASH\\FOLDER.DLL");
    // The identity is fresh and matches, so the refusal comes from the entry being a folder and
    // not from a change.
    const EntryRemoval r = removeEntryIfUnchanged(folder.hostBytes, folder.identity);
    EXPECT_EQ(r.outcome, EntryRemoval::Failed);
    EXPECT_EQ(r.error, EISDIR);
    EXPECT_TRUE(QFileInfo(host("FOLDER.DLL")).isDir());
    // A drive without a mapping gives ENXIO, whichever function is called. A missing file on a
    // mapped drive gives ENOENT instead, so the report can tell the two cases apart.
    EXPECT_EQ(deleteCheckedFile(collectedFileOf("Q:\\NOT\\MAPPED.DLL"), noQuestion).error, ENXIO);
    EXPECT_EQ(removeFileEntry("Q:\\NOT\\MAPPED.DLL"), ENXIO);
    EXPECT_EQ(removeFileEntry("C:\\TRASH\\NEVER.DLL"), ENOENT);
    EXPECT_EQ(fileIdentityOf("Q:\\NOT\\MAPPED.DLL").error, ENXIO);
}

TEST_F(Deletion, DeleteAllKeepsWhatCouldNotBeDeletedAndDeletesTheRest) {
    TrashList list;
    for (const char* name : {"ONE.DLL", "TWO.DLL", "THREE.DLL", "FOUR.DLL"})
        list.add(file(QString::fromLatin1(name)));
    ASSERT_TRUE(QFile::remove(host("THREE.DLL"))); // gone before the deletion
    // The refusal is keyed by the file's host bytes, so TWO.DLL fails with EACCES although it is
    // unchanged and could really be deleted.
    seam.refusals = {{hostBytes("TWO.DLL"), EACCES}};
    // Option 3 works through the whole list and does not stop at a failure: FOUR.DLL comes after
    // both failing files and is still deleted. The failures come back in list order.
    std::vector<DeletionFailure> failures = performTrashOption(list, 3, noQuestion);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].path, "C:\\TRASH\\TWO.DLL");
    EXPECT_EQ(failures[0].error, EACCES);
    EXPECT_EQ(failures[1].path, "C:\\TRASH\\THREE.DLL");
    EXPECT_EQ(failures[1].error, ENOENT);
    // Only the entries that failed remain, in their old order, so the user can try them again.
    EXPECT_EQ(list.paths(), QStringList({"C:\\TRASH\\TWO.DLL", "C:\\TRASH\\THREE.DLL"}));
    EXPECT_FALSE(QFileInfo::exists(host("ONE.DLL")));
    EXPECT_FALSE(QFileInfo::exists(host("FOUR.DLL")));
    EXPECT_TRUE(QFileInfo::exists(host("TWO.DLL")));
    EXPECT_EQ(list.selected(), 0);
}

TEST_F(Deletion, TheOptionsOnTheList) {
    TrashList list;
    for (const char* name : {"A.DLL", "B.DLL", "C.DLL"})
        list.add(file(QString::fromLatin1(name)));
    // Index 1 is B.DLL. Taking it off moves C.DLL to index 1, which is why the next selection of 1
    // means C.DLL.
    list.setSelected(1);
    EXPECT_TRUE(performTrashOption(list, 0, noQuestion).empty());
    EXPECT_EQ(list.paths(), QStringList({"C:\\TRASH\\A.DLL", "C:\\TRASH\\C.DLL"}));
    EXPECT_TRUE(seam.asked.empty()); // removing from the list deletes nothing
    list.setSelected(1);
    EXPECT_TRUE(performTrashOption(list, 2, noQuestion).empty());
    EXPECT_EQ(list.paths(), QStringList({"C:\\TRASH\\A.DLL"}));
    EXPECT_FALSE(QFileInfo::exists(host("C.DLL")));
    // A refused selected file stays listed.
    seam.refusals = {{hostBytes("A.DLL"), EROFS}};
    // A.DLL is the only entry left, so the selection falls on it without being set again.
    const std::vector<DeletionFailure> failures = performTrashOption(list, 2, noQuestion);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, EROFS);
    EXPECT_EQ(list.count(), 1);
    // Option 1 empties the list without touching the disk, so A.DLL is still there afterwards.
    EXPECT_TRUE(performTrashOption(list, 1, noQuestion).empty());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(host("A.DLL")));
    // On an empty list every option does nothing.
    for (int option = 0; option < 4; ++option)
        EXPECT_TRUE(performTrashOption(list, option, noQuestion).empty());
}

TEST_F(Deletion, DeleteAllKeepsAChangedFileAnsweredNo) {
    for (const bool answer : {false, true}) {
        // A new list for each answer, since the No round leaves TWO.DLL listed.
        TrashList list;
        for (const char* name : {"ONE.DLL", "TWO.DLL", "THREE.DLL"})
            list.add(file(QString::fromLatin1(name)));
        {
            // The inner block closes the file, so the added bytes are on disk before the deletion
            // compares sizes.
            QFile f(host("TWO.DLL"));
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("grown since it was collected");
        }
        std::vector<QString> asked;
        const std::vector<DeletionFailure> failures = performTrashOption(list, 3, [&](const QString& p) {
            asked.push_back(p);
            return answer;
        });
        // A file kept by the answer No is not a failure and must not appear in the report, though
        // it stays in the list.
        EXPECT_TRUE(failures.empty()) << answer;
        // Exactly one question for three files: the two unchanged ones go silently, whatever the
        // answer is.
        EXPECT_EQ(asked, std::vector<QString>{"C:\\TRASH\\TWO.DLL"}) << answer;
        EXPECT_EQ(list.paths(), answer ? QStringList() : QStringList{"C:\\TRASH\\TWO.DLL"}) << answer;
        EXPECT_EQ(QFileInfo::exists(host("TWO.DLL")), !answer) << answer;
        EXPECT_FALSE(QFileInfo::exists(host("ONE.DLL")));
        EXPECT_FALSE(QFileInfo::exists(host("THREE.DLL")));
    }
}

TEST_F(Deletion, EachListedFileIsTheOneDeletedWhenNamesLookAlike) {
    // Two entries of one folder whose names differ only in case, or decode to one text
    // (the byte 0xDC of an old archive and the UTF-8 spelling of the same letter): each is
    // listed with its own bytes, size and identity, and deleting one leaves the other.
    const struct {
        const char* what;
        // Raw bytes and not text, because the two names of the decoding row could no longer be
        // told apart once decoded.
        QByteArray first, second;
        const char* pattern;
    } cases[] = {
        {"case", "USER.EXE", "user.exe", "*.EXE"},
        {"decoding", "\xDC.DLL", "\xC3\x9C.DLL", "*.DLL"},
    };
    for (const auto& c : cases) {
        // Each of the twins is deleted once, so a deletion that simply took the first match in the
        // folder would fail in one of the two rounds.
        for (const bool deleteFirst : {true, false}) {
            const QByteArray folder = QFile::encodeName(prefix.driveC()) + "/TWINS";
            // The contents are 5 and 10 bytes long, so the sizes checked below show which facts
            // belong to which file.
            prefix.writeCRaw("TWINS/" + c.first, fixture::Bytes().text("first"));
            prefix.writeCRaw("TWINS/" + c.second, fixture::Bytes().text("the second"));
            ListingRequest rq;
            rq.directory = QStringLiteral("C:\\TWINS");
            rq.pattern = QString::fromLatin1(c.pattern);
            rq.threads = 1;
            ListingEngine engine;
            const ListingResult listing = engine.run(rq);
            ASSERT_EQ(listing.facts.size(), 2u) << c.what;
            // Keyed by host bytes because the displayed path may be the same for both. Two keys
            // after filling it prove that the listing kept the names apart.
            std::map<QByteArray, FileFacts> byBytes;
            for (const FileFacts& f : listing.facts)
                byBytes[f.hostFileBytes()] = f;
            ASSERT_EQ(byBytes.size(), 2u) << c.what;
            const QByteArray firstBytes = folder + '/' + c.first, secondBytes = folder + '/' + c.second;
            ASSERT_TRUE(byBytes.count(firstBytes) && byBytes.count(secondBytes)) << c.what;
            EXPECT_EQ(byBytes[firstBytes].size, 5u) << c.what;
            EXPECT_EQ(byBytes[secondBytes].size, 10u) << c.what;
            struct stat st {};
            // The inode is read straight from the system, so the listed identity is checked
            // against an independent source.
            ASSERT_EQ(::lstat(firstBytes.constData(), &st), 0);
            EXPECT_EQ(byBytes[firstBytes].identity.inode, uint64_t(st.st_ino)) << c.what;
            EXPECT_TRUE(byBytes[firstBytes].identity.sameFileAs(hostFileIdentity(firstBytes))) << c.what;

            const FileFacts& victim = byBytes[deleteFirst ? firstBytes : secondBytes];
            // The entry is built from the listing's own bytes and identity. Resolving the DOS path
            // again could end at the other twin.
            const DeleteResult r =
                deleteCheckedFile({victim.path, victim.hostFileBytes(), victim.identity}, noQuestion);
            EXPECT_EQ(r.outcome, DeleteOutcome::Deleted) << c.what;
            // The left side is true if the file still exists. Being unequal to deleteFirst means
            // that the first file is gone exactly when it was the one to delete, and the next line
            // says the same for the second.
            EXPECT_NE(::lstat(firstBytes.constData(), &st) == 0, deleteFirst) << c.what;
            EXPECT_NE(::lstat(secondBytes.constData(), &st) == 0, !deleteFirst) << c.what;
            ::unlink(firstBytes.constData());
            ::unlink(secondBytes.constData());
        }
    }
}

TEST_F(Deletion, AListedLinkGoesWithoutAQuestionAndItsTargetStays) {
    // The listing takes the link's own identity, which is what the deletion finds.
    prefix.writeC("LINKS/TARGET.BIN", QByteArray("target"));
    ASSERT_TRUE(QFile::link(prefix.driveC() + "/LINKS/TARGET.BIN", prefix.driveC() + "/LINKS/LINK.DLL"));
    ListingRequest rq;
    rq.directory = QStringLiteral("C:\\LINKS");
    rq.pattern = QStringLiteral("*.DLL");
    rq.threads = 1;
    ListingEngine engine;
    const ListingResult listing = engine.run(rq);
    // The pattern matches only the link, not TARGET.BIN, so the single entry must be the link
    // itself.
    ASSERT_EQ(listing.facts.size(), 1u);
    const FileFacts& link = listing.facts[0];
    EXPECT_TRUE(link.identity.isLink);
    // Identity and bytes come straight from the listing. If the listing had followed the link, the
    // identity would be the target's, and the deletion would see a change and ask.
    EXPECT_EQ(deleteCheckedFile({link.path, link.hostFileBytes(), link.identity}, noQuestion).outcome,
              DeleteOutcome::Deleted);
    EXPECT_FALSE(QFileInfo(prefix.driveC() + "/LINKS/LINK.DLL").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(prefix.driveC() + "/LINKS/TARGET.BIN"));
}

// A folder C:\TRASH\SWAP holding VICTIM.DLL, a file of the same name in a folder outside
// the drive, and C:\TRASH\OTHER with a third one.
struct SwapFixture {
    // Only a reference, so the prefix must outlive this object.
    fixture::TestPrefix& prefix;
    // A folder of its own apart from the prefix, removed together with this object. Each new
    // SwapFixture therefore has a different outside folder.
    QTemporaryDir outside;
    // These are plain paths and do not follow a rename: after a swap, victim names whatever now
    // stands at that path, possibly reached through a link.
    QByteArray swap, other, victim, outsideVictim;
    explicit SwapFixture(fixture::TestPrefix& p) : prefix(p) {
        const QByteArray trash = QFile::encodeName(prefix.driveC()) + "/TRASH";
        swap = trash + "/SWAP";
        other = trash + "/OTHER";
        victim = swap + "/VICTIM.DLL";
        outsideVictim = QFile::encodeName(outside.path()) + "/VICTIM.DLL";
        // The three files share a name but have 6, 11 and 26 bytes, so a mix-up between them also
        // shows as a change of size.
        prefix.writeC("TRASH/SWAP/VICTIM.DLL", QByteArray("inside"));
        prefix.writeC("TRASH/OTHER/VICTIM.DLL", QByteArray("another one"));
        write(outsideVictim, "outside, not to be deleted");
    }
    // Creates the file or replaces its content, and closes it on return.
    static void write(const QByteArray& path, const QByteArray& bytes) {
        QFile f(QFile::decodeName(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Does not follow a link in the last place of the path, so a link counts as existing even
    // without a target. Links among the folders before it are followed.
    static bool exists(const QByteArray& path) {
        struct stat st {};
        return ::lstat(path.constData(), &st) == 0;
    }
};

TEST_F(Deletion, AFolderSwappedAfterListingIsNoWayToAnotherFile) {
    // The file's identity is the one it had when listed; the folder is then replaced.
    const struct {
        const char* what;
        void (*swap)(const SwapFixture&);
        bool answer;   // to the changed-file question
        // Zero means that the deletion decides without asking, so the answer in that row has no
        // effect on the result.
        int questions; // how many are asked
        DeleteOutcome outcome;
        bool gone; // what stands at the listed path now is deleted
    } cases[] = {
        {"another folder put in its place, No",
         [](const SwapFixture& f) {
             // VICTIM.DLL at the listed path is now the one from OTHER. It lies on the drive but
             // has another identity, so it is asked about and, with No, kept.
             ASSERT_EQ(::rename(f.swap.constData(), (f.swap + ".old").constData()), 0);
             ASSERT_EQ(::rename(f.other.constData(), f.swap.constData()), 0);
         },
         false, 1, DeleteOutcome::Kept, false},
        {"another folder put in its place, Yes",
         [](const SwapFixture& f) {
             // The same swap with Yes: the file now standing at the path is deleted, because the
             // user agreed to it. The listed one stays in SWAP.old.
             ASSERT_EQ(::rename(f.swap.constData(), (f.swap + ".old").constData()), 0);
             ASSERT_EQ(::rename(f.other.constData(), f.swap.constData()), 0);
         },
         true, 1, DeleteOutcome::Deleted, true},
        {"a link to a folder outside",
         [](const SwapFixture& f) {
             // The listed path now leads out of the drive. The deletion ends with ENOENT and does
             // not even ask, so the answer Yes in this row cannot release the file outside.
             ASSERT_EQ(::rename(f.swap.constData(), (f.swap + ".old").constData()), 0);
             ASSERT_EQ(::symlink(QFile::encodeName(f.outside.path()).constData(), f.swap.constData()), 0);
         },
         true, 0, DeleteOutcome::Failed, false},
        {"the folder moved and linked back",
         [](const SwapFixture& f) {
             // The link is relative and is resolved in its own folder, so it leads to the moved
             // folder on the same drive. The file reached is the listed one with its old identity,
             // hence no question and a normal deletion.
             ASSERT_EQ(::rename(f.swap.constData(), (f.swap + ".real").constData()), 0);
             ASSERT_EQ(::symlink("SWAP.real", f.swap.constData()), 0);
         },
         true, 0, DeleteOutcome::Deleted, true},
    };
    for (const auto& c : cases) {
        // Clears what the previous row left behind. A SWAP.old that still held a file would make
        // the next rename fail.
        QDir(prefix.driveC() + "/TRASH").removeRecursively();
        SwapFixture f(prefix);
        // Taken before the swap, so the entry holds the identity of the original file while its
        // path later leads elsewhere.
        const CollectedFile listed = collectedFileOf("C:\\TRASH\\SWAP\\VICTIM.DLL");
        ASSERT_TRUE(listed.identity.exists);
        c.swap(f);
        int questions = 0;
        const DeleteResult r = deleteCheckedFile(listed, [&](const QString&) {
            ++questions;
            return c.answer;
        });
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(questions, c.questions) << c.what;
        if (c.outcome == DeleteOutcome::Failed) {
            EXPECT_EQ(r.error, ENOENT) << c.what;
        }
        EXPECT_TRUE(SwapFixture::exists(f.outsideVictim)) << c.what;
        // Asked through the listed path, links included: in the row with the outside folder this
        // finds the outside file, which has to be there.
        EXPECT_EQ(SwapFixture::exists(f.victim), !c.gone) << c.what;
        // The listed file itself, in the folder moved aside, is never reached by its old path.
        if (SwapFixture::exists(f.swap + ".old")) {
            EXPECT_TRUE(SwapFixture::exists(f.swap + ".old/VICTIM.DLL")) << c.what;
        }
    }
    QDir(prefix.driveC() + "/TRASH").removeRecursively();
}

TEST_F(Deletion, AFolderSwappedForALinkWhileDeletingNeverCostsAFileOutside) {
    // Another user who owns a folder on the path swaps it for a link to a folder outside
    // the drive, over and over, while the listed file is deleted (and every changed-file
    // question is answered Yes). The file outside must never go.
    enum class Swap { Exchange, MoveAndLink };
    for (const Swap style : {Swap::Exchange, Swap::MoveAndLink}) {
        QDir(prefix.driveC() + "/TRASH").removeRecursively();
        SwapFixture f(prefix);
        const QByteArray link = f.swap + ".link", old = f.swap + ".old";
        ASSERT_EQ(::symlink(QFile::encodeName(f.outside.path()).constData(), link.constData()), 0);
        // The first exchange is also the trial whether the file system can do it. The style is
        // tested first, so the other style makes no exchange here.
        if (style == Swap::Exchange &&
            ::renameat2(AT_FDCWD, f.swap.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) != 0) {
            // A file system without exchanging renames: the other style still runs.
            continue;
        }
        // The trial left the link at SWAP and the folder at SWAP.link. Exchanging them again puts
        // the real folder back before the attempts begin.
        if (style == Swap::Exchange) {
            ASSERT_EQ(::renameat2(AT_FDCWD, f.swap.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE),
                      0);
        }
        int outsideLost = 0;
        // Whether a swap falls into the middle of a deletion is a matter of timing, so a single
        // attempt would show little.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            // Replaces the file that a successful attempt deleted. This is done while no swapper
            // runs and the real folder is in place; otherwise the write could land in the folder
            // outside.
            if (!SwapFixture::exists(f.victim)) SwapFixture::write(f.victim, "inside");
            const CollectedFile listed = collectedFileOf("C:\\TRASH\\SWAP\\VICTIM.DLL");
            ASSERT_TRUE(listed.identity.exists);
            // Both are captured by reference in the thread, so they are declared before it and the
            // thread is joined before they go out of scope.
            std::atomic<bool> stop{false};
            std::atomic<int> swaps{0};
            std::thread swapper([&] {
                // Each round ends with the real folder back in its place.
                while (!stop.load()) {
                    // An exchange swaps both names in one step, so SWAP is a folder or a link but
                    // is not missing. The other style also leaves short gaps, after the first
                    // rename and after the unlink, in which nothing has that name.
                    if (style == Swap::Exchange) {
                        ::renameat2(AT_FDCWD, f.swap.constData(), AT_FDCWD, link.constData(),
                                    RENAME_EXCHANGE);
                        ::renameat2(AT_FDCWD, f.swap.constData(), AT_FDCWD, link.constData(),
                                    RENAME_EXCHANGE);
                    } else {
                        ::rename(f.swap.constData(), old.constData());
                        ::symlink(QFile::encodeName(f.outside.path()).constData(), f.swap.constData());
                        ::unlink(f.swap.constData());
                        ::rename(old.constData(), f.swap.constData());
                    }
                    // Counted only after a full round, so a count above zero means that the
                    // swapping is well under way.
                    ++swaps;
                }
            });
            // Starting a thread takes time. Without this wait the deletion could be over before
            // the first swap.
            while (swaps.load() == 0)
                std::this_thread::yield();
            // The outcome depends on where the swap falls and is not checked by itself. Answering
            // Yes takes away the protection of the question, so only the deletion's own checks
            // stand between it and the outside file.
            const DeleteResult r = deleteCheckedFile(listed, [](const QString&) { return true; });
            // The swapper finishes its round and is joined before the paths are looked at, so
            // victim again means the file in the real folder.
            stop = true;
            swapper.join();
            // A reported deletion must have hit the file inside. Had something else been removed,
            // the file would still be there.
            if (r.outcome == DeleteOutcome::Deleted) {
                EXPECT_FALSE(SwapFixture::exists(f.victim));
            }
            // The loss is counted and the file written again, so that later attempts still have
            // something to lose and the total is the number of attempts that went wrong.
            if (!SwapFixture::exists(f.outsideVictim)) {
                ++outsideLost;
                SwapFixture::write(f.outsideVictim, "outside, not to be deleted");
            }
        }
        EXPECT_EQ(outsideLost, 0) << (style == Swap::Exchange ? "exchange" : "move and link");
    }
    QDir(prefix.driveC() + "/TRASH").removeRecursively();
}

} // namespace
