// quillmar --icons: the .ico files hold every image of their groups as the module holds
// it, the .png is the picture the details window shows, names stay inside the output
// folder whatever a group is called, and the manifest and exit codes say what was done.
#include "details/IconsCommand.h"
#include "platform/Icons.h"
#include "platform/Resources.h"
#include "platform/window/IconImage.h"
#include "tests/fixtures/TemporaryFolder.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/IconBuilder.h"
#include "tests/fixtures/ProgramRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace fixture;

namespace {

QByteArray contents(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

using fixture::ProgramRun;

class IconExportTest : public testing::Test {
  protected:
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    QString write(const QString& name, const Bytes& bytes) {
        EXPECT_TRUE(writeFile(path(name).toStdString(), bytes));
        return path(name);
    }
    // The program as a user starts it: no display, a private home, the language of LANG.
    ProgramRun run(const QStringList& args, const QString& lang = "C.UTF-8") {
        fixture::ProgramEnvironment env;
        env.lang = lang;
        env.home = path("home");
        env.withoutDisplay = true;
        return fixture::runProgram(QStringLiteral(QUILLMAR_BINARY), args, env);
    }
    QByteArray read(const QString& file) const { return contents(file); }

    fixture::TemporaryFolder dir;
};

// A picture whose colours tell the position, with a mask over one corner.
DibSpec picture(uint32_t side, uint16_t bits, uint32_t seed) {
    DibSpec s;
    s.width = s.height = side;
    s.bits = bits;
    if (bits <= 8)
        s.pixel = [bits, seed](uint32_t x, uint32_t y) { return (x + 2 * y + seed) % (1u << bits); };
    else
        s.pixel = [seed](uint32_t x, uint32_t y) {
            return ((x * 8 + 7) & 0xFF) << 24 | ((x * 7 + seed) & 0xFF) << 16 | (y * 5) << 8 | seed;
        };
    s.masked = [](uint32_t x, uint32_t y) { return x < 4 && y < 4; };
    return s;
}

// One group of a module: its directory names RT_ICON ids; ids without an image in
// `images` are missing from the module.
struct GroupSpec {
    uint16_t id = 0;
    std::string name;                                    // a named group when not empty
    std::vector<std::pair<uint16_t, IconImage>> entries; // RT_ICON id, image
    std::vector<uint16_t> missingIds;                    // named by the directory, not in the module
};

std::vector<Resource> moduleResources(const std::vector<GroupSpec>& groups) {
    std::vector<Resource> out;
    for (const GroupSpec& g : groups) {
        Bytes dir;
        const size_t count = g.entries.size() + g.missingIds.size();
        dir.u16le(0).u16le(1).u16le(uint16_t(count)); // idReserved, idType, idCount
        auto entry = [&dir](const IconImage& image, uint16_t id) {
            dir.u8(image.width).u8(image.height).u8(image.colorCount).u8(0);
            dir.u16le(image.planes).u16le(image.bitCount).u32le(uint32_t(image.data.size())).u16le(id);
        };
        for (const auto& [id, image] : g.entries)
            entry(image, id);
        for (uint16_t id : g.missingIds)
            entry(dibEntry(picture(32, 4, 0)), id);
        out.push_back({RT_GROUP_ICON, g.id, 0, dir, g.name});
    }
    for (const GroupSpec& g : groups)
        for (const auto& [id, image] : g.entries)
            out.push_back({RT_ICON, id, 0, image.data});
    return out;
}

// The groups every module fixture holds: numbered and named ones, several sizes and
// depths, a missing RT_ICON, a group of missing images only, and names that would leave
// the folder or steer a terminal.
std::vector<GroupSpec> sampleGroups() {
    return {
        {1,
         "",
         {{1, dibEntry(picture(32, 4, 1))},
          {2, dibEntry(picture(16, 4, 2))},
          {3, dibEntry(picture(32, 8, 3))}},
         {}},
        {0, "../x", {{4, dibEntry(picture(16, 1, 4))}}, {}},
        {0, "A/B\x1B[31m", {{5, dibEntry(picture(24, 24, 5))}, {6, dibEntry(picture(48, 32, 6))}}, {}},
        {7, "", {{7, dibEntry(picture(32, 1, 7))}, {8, dibEntry(picture(16, 8, 8))}}, {99}},
        {8, "", {}, {100, 101}},
        {0, "1", {{9, dibEntry(picture(32, 24, 9))}}, {}},
    };
}

std::vector<QJsonObject> jsonRecords(const QString& jsonLines) {
    std::vector<QJsonObject> out;
    for (const QString& line : jsonLines.split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        out.push_back(doc.object());
    }
    return out;
}

// Each written .ico read back by our own reader: one group whose entries carry the source
// group's fields and exactly the bytes of its images, in order, the missing ones left out;
// and the .png pixel for pixel what the details window shows for the group.
void expectFilesMatchSource(const QString& source, const QString& outDir, const QJsonObject& record) {
    const int groupIndex = record["groupIndex"].toInt() - 1;
    SCOPED_TRACE(record["group"].toString().toStdString());
    const ByteReader module = ByteReader::openFile(source);
    const std::optional<IconDir> group = readIconGroup(module, groupIndex);
    ASSERT_TRUE(group);
    std::vector<size_t> present;
    for (size_t i = 0; i < group->idEntries.size(); ++i)
        if (iconImageData(module, *group, i)) present.push_back(i);

    const ByteReader ico = ByteReader::openFile(outDir + "/" + record["ico"].toString());
    ASSERT_EQ(iconGroupCount(ico), 1);
    const std::vector<IconGroupImages> back = readIconGroups(ico);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_TRUE(back[0].dir);
    ASSERT_EQ(back[0].dir->idEntries.size(), present.size());
    ASSERT_EQ(record["images"].toArray().size(), qsizetype(present.size()));
    for (size_t k = 0; k < present.size(); ++k) {
        const IconDirEntry& want = group->idEntries[present[k]];
        const IconDirEntry& got = back[0].dir->idEntries[k];
        EXPECT_EQ(got.bWidth, want.bWidth);
        EXPECT_EQ(got.bHeight, want.bHeight);
        EXPECT_EQ(got.bColorCount, want.bColorCount);
        EXPECT_EQ(got.wPlanes, want.wPlanes);
        EXPECT_EQ(got.wBitCount, want.wBitCount);
        const ByteReader wantData = *iconImageData(module, *group, present[k]);
        ASSERT_TRUE(back[0].images[k]);
        // The module's resource may be padded to its alignment unit; the entry's length counts.
        const QByteArray wantBytes = wantData.bytesAvailable(0, want.dwBytesInRes);
        EXPECT_EQ(back[0].images[k]->bytesAvailable(0, back[0].images[k]->size()), wantBytes) << k;
        EXPECT_EQ(got.dwBytesInRes, uint32_t(wantBytes.size()));
        EXPECT_EQ(record["images"].toArray()[qsizetype(k)].toObject()["iconId"].toInt(), want.nID);
    }

    const QImage shown = iconImage(ExtractIcon(source, groupIndex).picture);
    if (shown.isNull()) {
        EXPECT_TRUE(record["png"].isNull());
        EXPECT_TRUE(record["shownImage"].isNull());
        return;
    }
    const std::optional<size_t> chosen = chooseIconEntry(*group);
    ASSERT_TRUE(chosen);
    const auto at = std::find(present.begin(), present.end(), *chosen);
    ASSERT_NE(at, present.end());
    EXPECT_EQ(record["shownImage"].toInt(), int(at - present.begin()));
    QImage png;
    ASSERT_TRUE(png.loadFromData(contents(outDir + "/" + record["png"].toString()), "PNG"));
    png = png.convertToFormat(QImage::Format_ARGB32);
    const QImage want = shown.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), want.size());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            ASSERT_EQ(png.pixel(x, y), want.pixel(x, y)) << x << "," << y;
}

} // namespace

// NE (16-bit) and PE32/PE32+ modules with the same groups: every group with an image is
// written, its files match the module, and the manifest names each group with what
// happened to it.
TEST_F(IconExportTest, ModulesGiveEveryGroupAsIcoAndPng) {
    const std::vector<GroupSpec> groups = sampleGroups();
    NeSpec ne;
    ne.resources = moduleResources(groups);
    PeSpec pe;
    pe.resources = moduleResources(groups);
    PeSpec pe64 = pe;
    pe64.pe32plus = true;
    NeSpec wide = ne;
    wide.alignShift = 9; // images padded to 512 bytes in the module
    // A PE directory lists its named entries first, so there the named "1" comes first.
    const struct {
        const char* file;
        Bytes bytes;
        bool namedFirst;
    } modules[] = {{"mod16.dll", neFile(ne), false},
                   {"wide16.exe", neFile(wide), false},
                   {"mod32.dll", peFile(pe), true},
                   {"mod64.exe", peFile(pe64), true}};
    for (const auto& m : modules) {
        SCOPED_TRACE(m.file);
        const QString source = write(m.file, m.bytes);
        const QString out = path(QString(m.file) + "-out");
        const ProgramRun r = run({"--icons", source, "--out", out, "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(read(out + "/manifest.json"), r.out.toUtf8());
        std::map<QString, QJsonObject> records;
        for (const QJsonObject& record : jsonRecords(r.out)) {
            const QString group = record["group"].toString();
            records[group == "1" && !record["groupName"].isNull() ? QStringLiteral("1#named") : group] =
                record;
        }
        ASSERT_EQ(records.size(), groups.size()) << r.out.toStdString();
        const QString base = QFileInfo(m.file).completeBaseName();

        // File names: the group's name or id, made safe, a clash with an earlier group suffixed.
        const std::map<QString, QString> stems = {{"1", base + (m.namedFirst ? "-1-2" : "-1")},
                                                  {"../x", base + "-.._x"},
                                                  {"A/B?[31m", base + "-A_B__31m"},
                                                  {"7", base + "-7"},
                                                  {"8", QString()},
                                                  {"1#named", base + (m.namedFirst ? "-1" : "-1-2")}};
        for (const auto& [key, record] : records) {
            ASSERT_TRUE(stems.count(key)) << key.toStdString();
            const QString stem = stems.at(key);
            if (stem.isEmpty()) {
                EXPECT_TRUE(record["ico"].isNull());
                EXPECT_TRUE(record["png"].isNull());
                EXPECT_EQ(record["missing"].toArray().size(), 2);
                continue;
            }
            EXPECT_EQ(record["ico"].toString(), stem + ".ico");
            // Group 7's nearest-to-32 image is the missing one: the window shows none, so no .png.
            if (key == "7")
                EXPECT_TRUE(record["png"].isNull());
            else
                EXPECT_EQ(record["png"].toString(), stem + ".png");
            expectFilesMatchSource(source, out, record);
        }
        // The group that names a missing RT_ICON says so, and the warning names it.
        const QJsonArray missing = records.at("7")["missing"].toArray();
        ASSERT_EQ(missing.size(), 1);
        EXPECT_EQ(missing[0].toObject()["iconId"].toInt(), 99);
        EXPECT_EQ(missing[0].toObject()["entry"].toInt(), 2);
        EXPECT_TRUE(r.err.contains("group 7: RT_ICON 99 is missing")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("group 7: the image the details window shows cannot be read; no .png"))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("group 8: the group has no image; no files written"))
            << r.err.toStdString();
        EXPECT_EQ(records.at("1")["groupId"].toInt(), 1);
        EXPECT_EQ(records.at("../x")["groupName"].toString(), "../x");
        // Nothing but the written files and the manifest lands in the folder, nothing outside it.
        const QStringList written =
            QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(written.size(), 5 + 4 + 1) << written.join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("x.ico")));
        EXPECT_FALSE(QFileInfo::exists(out + "/../x.ico"));
    }
}

// .ICO files: their one group comes back with every image, a PNG entry included; the
// chooser's pick is the .png.
TEST_F(IconExportTest, IcoFilesComeBackWithEveryImage) {
    const PixelFn argb = [](uint32_t x, uint32_t y) { return (x * 8) << 24 | (y * 8) << 16 | 0x40FF; };
    const struct {
        const char* name;
        std::vector<IconImage> images;
    } cases[] = {
        {"depths.ico",
         {dibEntry(picture(16, 1, 1)), dibEntry(picture(32, 4, 2)), dibEntry(picture(32, 8, 3))}},
        {"png-entry.ico", {dibEntry(picture(16, 8, 4)), pngEntry(32, 32, argb)}},
        {"alpha.ico", {dibEntry(picture(32, 32, 5)), dibEntry(picture(48, 32, 6))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = write(c.name, icoFile(c.images));
        const QString out = path(QString(c.name) + "-out");
        const ProgramRun r = run({"--icons", source, "--out", out, "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const std::vector<QJsonObject> records = jsonRecords(r.out);
        ASSERT_EQ(records.size(), 1u);
        const QJsonObject& record = records[0];
        EXPECT_EQ(record["group"].toString(), "1");
        EXPECT_TRUE(record["groupId"].isNull());
        const QString stem = QFileInfo(c.name).completeBaseName() + "-1";
        EXPECT_EQ(record["ico"].toString(), stem + ".ico");
        expectFilesMatchSource(source, out, record);
        // An .ico of one group of intact images is the source file itself again.
        EXPECT_EQ(read(out + "/" + stem + ".ico"), read(source));
    }
}

// A folder: every file by its contents (an .ICO under another name counts, a module
// named .txt too), nothing below it, nothing from other files; the text lines and
// manifest.txt; two files of one base name keep apart.
TEST_F(IconExportTest, FoldersTakeEveryIconFileByContent) {
    QDir().mkpath(path("in/sub"));
    NeSpec ne;
    ne.resources = moduleResources({{1, "", {{1, dibEntry(picture(32, 4, 1))}}, {}}});
    PeSpec pe;
    pe.resources = moduleResources({{1, "", {{1, dibEntry(picture(32, 8, 2))}}, {}}});
    write("in/app.exe", neFile(ne));
    write("in/app.dll", peFile(pe));
    write("in/picture.txt", icoFile({dibEntry(picture(16, 4, 3))}));
    write("in/readme.ico", Bytes().text("not an icon at all\n"));
    write("in/plain.dll", neFile(NeSpec{}));
    write("in/sub/deep.ico", icoFile({dibEntry(picture(16, 4, 4))}));
    const QString out = path("icons");

    const ProgramRun r = run({"--icons", path("in"), "--out", out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "");
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    // Sorted as the folder listing sorts: app.dll, app.exe, picture.txt.
    EXPECT_EQ(lines[0], path("in/app.dll") + "\t1\tapp-1.ico\tapp-1.png\t32x32x8\t1\t-");
    EXPECT_EQ(lines[1], path("in/app.exe") + "\t1\tapp-1-2.ico\tapp-1-2.png\t32x32x4\t1\t-");
    EXPECT_EQ(lines[2], path("in/picture.txt") + "\t1\tpicture-1.ico\tpicture-1.png\t16x16x4\t1\t-");
    EXPECT_EQ(QString::fromUtf8(read(out + "/manifest.txt")),
              "File\tGroup\tICO\tPNG\tImages\tShown\tMissing\n" + r.out);
    EXPECT_FALSE(QFileInfo::exists(out + "/deep-1.ico"));
    EXPECT_FALSE(QFileInfo::exists(out + "/readme-1.ico"));

    // A name that is no UTF-8 (Latin-1 "café.ico"): its bytes in the record, "_" in the file name.
    QDir().mkpath(path("latin"));
    const std::string latin = (dir.path() + "/latin/").toStdString() + "caf\xE9.ico";
    ASSERT_TRUE(writeFile(latin, icoFile({dibEntry(picture(16, 4, 5))})));
    const ProgramRun j = run({"--icons", path("latin"), "--out", path("latin-out"), "--json"});
    ASSERT_EQ(j.exitCode, 0) << j.err.toStdString();
    const std::vector<QJsonObject> records = jsonRecords(j.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(QByteArray::fromBase64(records[0]["hostPathBase64"].toString().toLatin1()),
              QByteArray::fromStdString(latin));
    EXPECT_EQ(records[0]["ico"].toString(), "caf_-1.ico");
    EXPECT_TRUE(QFileInfo(path("latin-out/caf_-1.png")).isFile());
}

// What stands in the output folder: a link is never followed (the file it points to
// keeps its bytes, the link stays, the icon goes to another name); a file of an earlier
// run is replaced; and a folder that is also the source keeps its files.
TEST_F(IconExportTest, TheOutputFolderIsWrittenWithoutFollowingLinks) {
    const QString source = write("m.ico", icoFile({dibEntry(picture(32, 4, 1))}));
    const QString out = path("out");
    QDir().mkpath(out);
    const QByteArray victim = "precious\n";
    write("victim.txt", Bytes().text(victim.toStdString()));
    ASSERT_TRUE(QFile::link(path("victim.txt"), out + "/m-1.ico"));
    write("out/m-1-2.png", Bytes().text("from an earlier run"));

    ProgramRun r = run({"--icons", source, "--out", out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(read(path("victim.txt")), victim);
    EXPECT_EQ(QFileInfo(out + "/m-1.ico").symLinkTarget(), path("victim.txt"));
    EXPECT_EQ(read(out + "/m-1-2.ico"), read(source));
    EXPECT_TRUE(read(out + "/m-1-2.png").startsWith("\x89PNG"));

    // The source folder as output: "a-1.ico" is a source of its own and keeps its bytes.
    QDir().mkpath(path("both"));
    const QString a = write("both/a.ico", icoFile({dibEntry(picture(32, 4, 2))}));
    const QString a1 = write("both/a-1.ico", icoFile({dibEntry(picture(16, 8, 3))}));
    const QByteArray a1Bytes = read(a1);
    r = run({"--icons", path("both"), "--out", path("both"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(read(a1), a1Bytes);
    QStringList names = QDir(path("both")).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    EXPECT_EQ(names, QStringList({"a-1-1.ico", "a-1-1.png", "a-1-2.ico", "a-1-2.png", "a-1.ico", "a.ico",
                                  "manifest.json"}));
    (void)a;
}

// Exit codes and messages: 0 with files written, 1 without an icon, 2 for a bad option,
// a source that cannot be read and an output folder that cannot be made; in both languages.
TEST_F(IconExportTest, ExitCodesAndMessages) {
    const QString ico = write("one.ico", icoFile({dibEntry(picture(32, 4, 1))}));
    const QString plain = write("plain.dll", neFile(NeSpec{}));
    NeSpec lost;
    lost.resources = moduleResources({{3, "", {}, {40}}});
    const QString lostImages = write("lost.dll", neFile(lost));
    QDir().mkpath(path("empty"));
    write("file-not-folder", Bytes().text("x"));
    // A folder where the manifest would go: the files are written, the run is no success.
    write("blocked/manifest.txt/keep", Bytes().text("x"));
    const struct {
        QStringList args;
        const char* lang;
        int code;
        const char* err; // a part of standard error; "" for none at all
    } cases[] = {
        {{"--icons", ico, "--out", path("made")}, "C.UTF-8", 0, ""},
        {{"--out=" + path("made2"), "--icons=" + ico, "--lang", "de"}, "C.UTF-8", 0, ""},
        {{"--icons", plain, "--out", path("o1")}, "C.UTF-8", 1, "' holds no icons"},
        {{"--icons", plain, "--out", path("o1")}, "de_DE.UTF-8", 1, "' enthält keine Symbole"},
        {{"--icons", lostImages, "--out", path("o2")}, "C.UTF-8", 1, "group 3: RT_ICON 40 is missing"},
        {{"--icons", lostImages, "--out", path("o2")}, "de_DE.UTF-8", 1, "Gruppe 3: RT_ICON 40 fehlt"},
        {{"--icons", path("empty"), "--out", path("o3")}, "C.UTF-8", 1, "no icons found in '"},
        {{"--icons", path("missing.ico"), "--out", path("o4")}, "C.UTF-8", 2, "missing.ico' does not exist"},
        {{"--icons", ico, "--out", path("no/such/parent")}, "C.UTF-8", 2, "the output folder '"},
        {{"--icons", ico, "--out", path("file-not-folder")},
         "de_DE.UTF-8",
         2,
         "-not-folder' kann nicht angelegt oder geöffnet werden: kein Ordner\n"},
        // The reason is in the language asked for, whatever the system's language.
        {{"--icons", ico, "--out", path("no/such/parent"), "--lang", "de"},
         "C.UTF-8",
         2,
         "parent' kann nicht angelegt oder geöffnet werden: der Ordner oder die Datei fehlt\n"},
        {{"--icons", ico, "--out", path("blocked")}, "C.UTF-8", 2, "'manifest.txt' cannot be written: "},
        {{"--icons", ico}, "C.UTF-8", 2, "--icons needs --out OUTDIR"},
        {{"--icons", "--out", path("o5")}, "C.UTF-8", 2, "--icons needs a file or a directory"},
        {{"--icons", ico, ico, "--out", path("o5")},
         "C.UTF-8",
         2,
         "--icons takes one file or directory only"},
        {{"--icons", ico, "--list", "--out", path("o5")}, "C.UTF-8", 2, "--icons goes alone"},
        {{"--list", "--out", path("o5")}, "C.UTF-8", 2, "--out goes with --icons only"},
        {{"--out", path("o5")}, "de_DE.UTF-8", 2, "--out gilt nur mit --icons"},
    };
    for (const auto& c : cases) {
        const std::string name = c.args.join(' ').toStdString() + " " + c.lang;
        const ProgramRun r = run(c.args, c.lang);
        EXPECT_EQ(r.exitCode, c.code) << name << "\n" << r.err.toStdString();
        if (*c.err == 0)
            EXPECT_EQ(r.err, "") << name;
        else
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << name << "\n" << r.err.toStdString();
        if (c.code == 2 && !c.args.contains(path("blocked"))) {
            EXPECT_EQ(r.out, "") << name;
        }
    }
    EXPECT_TRUE(QFileInfo(path("made/one-1.png")).isFile());
    EXPECT_TRUE(QFileInfo(path("made2/manifest.txt")).isFile());
    EXPECT_FALSE(QFileInfo::exists(path("no")));
}

// The names in a folder as the file system holds them, bytes and all.
std::vector<QByteArray> rawNames(const QByteArray& folder) {
    std::vector<QByteArray> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes what a folder holds by its bytes (QDir cannot reach names that are no UTF-8).
void removeRawContents(const QByteArray& folder) {
    for (const QByteArray& name : rawNames(folder)) {
        const QByteArray p = folder + '/' + name;
        struct stat st {};
        if (::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            removeRawContents(p);
            ::rmdir(p.constData());
        } else {
            ::unlink(p.constData());
        }
    }
}

// An output folder given in bytes that are no UTF-8 (a Latin-1 terminal) is made under
// those bytes, not under the UTF-8 of the text they decode to; one given in UTF-8 stays so.
TEST_F(IconExportTest, AnOutputFolderKeepsTheBytesItWasGiven) {
    const QString ico = write("one.ico", icoFile({dibEntry(picture(32, 4, 1))}));
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    const std::vector<QByteArray> env{"LANG=C.UTF-8", "HOME=" + base + "home"};
    const struct { QByteArray out; } cases[] = {{"latin\xff"}, {"utf8\xc3\xbf"}, {"deeper\xe4/inner\xfc"}};
    ::mkdir((base + "deeper\xe4").constData(), 0700);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out.toStdString());
        const fixture::RawRun r =
            fixture::runRaw(QUILLMAR_BINARY, {"--icons", QFile::encodeName(ico), "--out", base + c.out}, env);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray made = base + c.out;
        struct stat st {};
        EXPECT_EQ(::lstat(made.constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(rawNames(made).size(), 3u); // the .ico, the .png, the manifest
    }
    // Nothing under another spelling.
    EXPECT_EQ(rawNames(QFile::encodeName(dir.path())),
              (std::vector<QByteArray>{"deeper\xe4", "home", "latin\xff", "one.ico", "utf8\xc3\xbf"}));
    EXPECT_EQ(rawNames(base + "deeper\xe4"), std::vector<QByteArray>{"inner\xfc"});
    removeRawContents(QFile::encodeName(dir.path()));
}

// File names from any file and group name: only A-Z, a-z, 0-9, ".", "_" and "-" stay, so
// no name holds a separator, starts with "." or steers a terminal; long names are cut.
TEST(IconFileStemTest, NamesAreSafeWhateverTheGroupIsCalled) {
    const struct {
        QString file, group, stem;
    } cases[] = {
        {"notepad", "768", "notepad-768"},
        {"app", "../x", "app-.._x"},
        {"app", "..", "app-.."},
        {"app", "a/b\\c", "app-a_b_c"},
        {".hidden", "1", "_hidden-1"},
        {"-rf", "1", "_rf-1"},
        {"", "ICON", "_ICON"},
        {QString::fromUtf8("Über"), QString::fromUtf8("Grüße"), "_ber-Gr__e"},
        {"x", QString("\x1B[2J\t\n"), "x-__2J__"},
        {"x", QString(100, 'g'), "x-" + QString(80, 'g')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(iconFileStem(c.file, c.group), c.stem)
            << c.file.toStdString() << " " << c.group.toStdString();
}

// An image larger than any icon is left out of the .ico with a warning rather than read
// into memory; the group's other images are written.
TEST_F(IconExportTest, HugeImagesAreLeftOut) {
    Bytes huge;
    huge.zeros(9 * 1024 * 1024);
    IconImage big = dibEntry(picture(48, 8, 1));
    big.data = huge;
    PeSpec pe;
    pe.resources = moduleResources({{1, "", {{1, big}, {2, dibEntry(picture(32, 4, 2))}}, {}}});
    const QString source = write("huge.dll", peFile(pe));
    const ProgramRun r = run({"--icons", source, "--out", path("out"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("group 1: image 1 is too large; the .ico leaves it out"))
        << r.err.toStdString();
    const std::vector<QJsonObject> records = jsonRecords(r.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["images"].toArray().size(), 1);
    EXPECT_EQ(records[0]["missing"].toArray()[0].toObject()["iconId"].toInt(), 1);
    EXPECT_LT(QFileInfo(path("out/huge-1.ico")).size(), 4096);
    EXPECT_TRUE(QFileInfo(path("out/huge-1.png")).isFile());
}
