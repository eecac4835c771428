// The catalogue of an archive over a fixture tree: which folders get a block and in which
// order (sorted without regard to case, depth first, links to folders never entered,
// folders without a matching file left out), the JSON records (folder, folderBase64,
// every translation's strings, the SHA-256), the same bytes for any number of threads,
// unreadable folders named and skipped, and the hash of a file swapped after the listing.
#include "listing/Catalogue.h"
#include "common/Language.h"
#include "tests/fixtures/Bytes.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/PermissionsApply.h"
#include "tests/fixtures/TestPrefix.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

fixture::VersionInfo twoTranslations() {
    fixture::VersionInfo v;
    v.tables.push_back({"040904E4", {{"FileDescription", "Archive tool"}, {"InternalName", "APP"}}});
    v.tables.push_back({"040704E4", {{"FileDescription", "Archivwerkzeug"}, {"InternalName", "APP"}}});
    v.translations = {{0x0409, 1252}, {0x0407, 1252}};
    return v;
}

// The tree below C:\ARC. Folder names that sort differently by bytes and without regard
// to case (a2 before B1), a folder name that is no UTF-8, a link to a folder and a link
// back up, folders without a matching file, and a wide part for the threads.
class CatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture::PeSpec pe;
        pe.versions = {{0x0409, twoTranslations()}};
        prefix.writeC("ARC/app.exe", fixture::peFile(pe));
        prefix.writeC("ARC/readme.txt", QByteArray("plain text"));
        fixture::NeSpec ne;
        ne.moduleName = "OLDLIB";
        prefix.writeC("ARC/B1/old.dll", fixture::neFile(ne));
        prefix.writeC("ARC/a2/deep/deeper/dos.dll", fixture::dosFile());
        prefix.writeC("ARC/nomatch/readme.txt", QByteArray("no library here"));
        QDir().mkpath(root() + "/empty");
        prefix.writeCRaw("ARC/caf\xE9/w.dll", fixture::dosFile());
        for (int i = 0; i < 120; ++i)
            for (const char* name : {"one.dll", "Two.dll", "three.exe"})
                prefix.writeC(QString("ARC/many/f%1/%2").arg(i, 3, 10, QChar('0')).arg(name),
                              i % 2 ? fixture::dosFile() : fixture::peFile(pe));
        ASSERT_EQ(::symlink("a2", QFile::encodeName(root() + "/link").constData()), 0);
        ASSERT_EQ(::symlink("..", QFile::encodeName(root() + "/a2/up").constData()), 0);
    }

    void TearDown() override {
        // The links go first: the temporary folder's removal would take them for folders.
        ::unlink(QFile::encodeName(root() + "/link").constData());
        ::unlink(QFile::encodeName(root() + "/a2/up").constData());
        // So does the folder whose name is no UTF-8, which it cannot name.
        const QByteArray latin = QFile::encodeName(root()) + "/caf\xE9";
        ::unlink((latin + "/w.dll").constData());
        ::rmdir(latin.constData());
    }

    QString root() const { return prefix.driveC() + "/ARC"; }

    struct Run {
        CatalogueOutcome outcome;
        QList<QByteArray> blocks;
        QStringList unreadable;
        QByteArray all() const {
            QByteArray out;
            for (const QByteArray& b : blocks)
                out += b;
            return out;
        }
    };

    Run run(const QString& pattern, bool json, bool hash, int threads) const {
        CatalogueRequest rq;
        rq.hostRoot = root();
        rq.dosRoot = "C:\\ARC";
        rq.pattern = pattern;
        rq.json = json;
        rq.hash = hash;
        rq.threads = threads;
        Run r;
        CatalogueCallbacks cb;
        cb.block = [&r](const QByteArray& b) {
            r.blocks << b;
            return true;
        };
        cb.unreadable = [&r](const QString& folder, int) { r.unreadable << folder; };
        r.outcome = runCatalogue(rq, cb);
        return r;
    }

    fixture::TestPrefix prefix;
};

QString firstLine(const QByteArray& block) {
    return QString::fromUtf8(block.left(block.indexOf('\n')));
}

QList<QJsonObject> records(const QByteArray& out) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        EXPECT_TRUE(doc.isObject()) << line.toStdString();
        objects << doc.object();
    }
    return objects;
}

TEST_F(CatalogueTest, FoldersInWalkOrderAndOnlyThoseWithAMatch) {
    const Run r = run("*.dll;*.exe", false, false, 1);
    ASSERT_TRUE(r.outcome.rootRead);
    QStringList heads;
    for (const QByteArray& b : r.blocks)
        heads << firstLine(b);
    QStringList expected = {"C:\\ARC\\*.DLL;*.EXE", "C:\\ARC\\A2\\DEEP\\DEEPER\\*.DLL;*.EXE",
                            "C:\\ARC\\B1\\*.DLL;*.EXE", QString::fromUtf8("C:\\ARC\\CAFÉ\\*.DLL;*.EXE")};
    for (int i = 0; i < 120; ++i)
        expected << QString("C:\\ARC\\MANY\\F%1\\*.DLL;*.EXE").arg(i, 3, 10, QChar('0'));
    EXPECT_EQ(heads, expected);
    EXPECT_EQ(r.outcome.files, 1u + 1u + 1u + 1u + 360u);
    EXPECT_TRUE(r.unreadable.isEmpty());

    // Each block is the listing of its folder: the header, then the lines in the order
    // --list sorts them (ONE, THREE, TWO), LF line ends.
    const QString wide = QString::fromUtf8(r.blocks[4]);
    const QStringList lines = wide.split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(lines[2].contains("|File Name|")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains("\tONE.DLL\t")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].contains("\tTHREE.EXE\t")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].contains("\tTWO.DLL\t")) << lines[5].toStdString();
    EXPECT_FALSE(wide.contains('\r'));
}

TEST_F(CatalogueTest, TheSameBytesForAnyNumberOfThreads) {
    // A folder large enough to be probed on many threads of its own.
    for (int i = 0; i < 700; ++i)
        prefix.writeC(QString("ARC/large/file%1.dll").arg(i),
                      i % 5 ? fixture::dosFile() : fixture::neFile({}));
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json);
        const QByteArray one = run("*.*", json, true, 1).all();
        ASSERT_FALSE(one.isEmpty());
        for (const int threads : {2, 5, 16, 64}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(run("*.*", json, true, threads).all(), one);
        }
    }
}

TEST_F(CatalogueTest, RecordsHoldTheFolderTheTranslationsAndTheHash) {
    const Run r = run("*.*", true, true, 4);
    QMap<QString, QJsonObject> byPath;
    for (const QByteArray& b : r.blocks)
        for (const QJsonObject& o : records(b))
            byPath.insert(o["path"].toString(), o);

    const QJsonObject app = byPath.value("C:\\ARC\\app.exe");
    ASSERT_FALSE(app.isEmpty());
    EXPECT_EQ(app["folder"].toString(), root());
    EXPECT_FALSE(app.contains("folderBase64"));
    EXPECT_EQ(app["kind"].toString(), "PE");
    EXPECT_TRUE(app["versionInfo"].toBool());
    const QJsonArray translations = app["translations"].toArray();
    ASSERT_EQ(translations.size(), 2);
    EXPECT_EQ(translations[0].toObject()["strings"].toObject()["FileDescription"].toString(), "Archive tool");
    EXPECT_EQ(translations[1].toObject()["strings"].toObject()["FileDescription"].toString(),
              "Archivwerkzeug");
    QFile file(root() + "/app.exe");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        app["sha256"].toString(),
        QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));

    const QJsonObject text = byPath.value("C:\\ARC\\readme.txt");
    EXPECT_FALSE(text["versionInfo"].toBool(true));
    EXPECT_EQ(
        text["sha256"].toString(),
        QString::fromLatin1(QCryptographicHash::hash("plain text", QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(byPath.value("C:\\ARC\\B1\\old.dll")["kind"].toString(), "NE");

    // A folder whose name is no UTF-8 is given by its bytes too.
    const QJsonObject latin = byPath.value(QString::fromUtf8("C:\\ARC\\café\\w.dll"));
    ASSERT_FALSE(latin.isEmpty());
    EXPECT_EQ(QByteArray::fromBase64(latin["folderBase64"].toString().toLatin1()),
              QFile::encodeName(root()) + "/caf\xE9");
}

TEST_F(CatalogueTest, UnreadableFoldersAreNamedAndSkipped) {
    const fixture::PermissionsApply permissions;
    if (!permissions.active()) GTEST_SKIP() << "root reads every folder here";
    const QString locked = root() + "/B1";
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const Run r = run("*.dll;*.exe", false, false, 8);
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    EXPECT_EQ(r.unreadable, QStringList{locked});
    QStringList heads;
    for (const QByteArray& b : r.blocks)
        heads << firstLine(b);
    EXPECT_FALSE(heads.contains("C:\\ARC\\B1\\*.DLL;*.EXE"));
    EXPECT_TRUE(heads.contains("C:\\ARC\\MANY\\F119\\*.DLL;*.EXE")); // the walk went on
}

// The hash is of the file listed: a file put in its place afterwards is not hashed, nor
// is anything but a regular file.
TEST_F(CatalogueTest, TheHashIsOfTheListedFileOnly) {
    const QByteArray folder = QFile::encodeName(root());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstatat(fd, "readme.txt", &st, AT_SYMLINK_NOFOLLOW), 0);
    FileIdentity listed = FileIdentity::of(st);
    EXPECT_FALSE(fileSha256At(fd, "readme.txt", listed).isEmpty());
    prefix.writeC("ARC/other.txt", QByteArray("another file"));
    ASSERT_EQ(::renameat(fd, "other.txt", fd, "readme.txt"), 0);
    EXPECT_TRUE(fileSha256At(fd, "readme.txt", listed).isEmpty());
    EXPECT_TRUE(fileSha256At(fd, "empty", FileIdentity()).isEmpty()); // a folder
    ::close(fd);
}

} // namespace
