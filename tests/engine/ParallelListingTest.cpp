// The listing with its files probed on several worker threads gives, byte for byte, what
// one thread gives: over every seed file of the header, version, kind, font, sound,
// picture and group readers, in both languages and both size forms.
#include "common/Language.h"
#include "fuzz/Seeds.h"
#include "listing/Listing.h"
#include "platform/Modules.h"
#include "platform/Regional.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/ProcTree.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestPrefix.h"

#include <QDir>
#include <QSet>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct LanguageGuard {
    bool saved = germanLanguage();
    ~LanguageGuard() { setGermanLanguage(saved); }
};

// Every seed under a name of its own (the list's name and its place), keeping the seed's
// extension, so that the kinds that go by the extension are listed as such too.
int writeCorpus(const fixture::TestPrefix& prefix) {
    const std::pair<const char*, SeedList> lists[] = {
        {"PRB", probeSeeds()},    {"VER", versionSeeds()},  {"KND", filekindSeeds()}, {"TTF", truetypeSeeds()},
        {"WAV", waveSeeds()},     {"WMF", metafileSeeds()}, {"GRP", groupSeeds()},    {"FON", fontresourceSeeds()},
        {"ICO", iconsSeeds()},    {"HTM", htmlSeeds()},     {"REF", referencesSeeds()},
    };
    int written = 0;
    for (const auto& [tag, seeds] : lists) {
        int n = 0;
        for (const auto& [name, bytes] : seeds) {
            const QString seedName = QString::fromStdString(name);
            const qsizetype dot = seedName.lastIndexOf('.');
            const QString extension = dot < 0 ? QString() : seedName.mid(dot);
            prefix.writeC(QStringLiteral("CORPUS/%1%2%3").arg(tag).arg(n++, 3, 10, QChar('0')).arg(extension),
                          bytes);
            ++written;
        }
    }
    return written;
}

struct ListedRun {
    ListingResult result;
    QStringList progress; // index, count and text of every call, in order
};

// pumping: the caller takes events during the run, as the window does.
ListedRun listWith(int threads, bool graphical, bool pumping = false) {
    ListedRun run;
    ListingRequest rq;
    rq.directory = QStringLiteral("C:\\CORPUS");
    rq.pattern = QStringLiteral("*.*");
    rq.graphicalSize = graphical;
    rq.ddeLinked = true;
    rq.threads = threads;
    rq.measureTwips = [](const QString& text) { return int(text.size()) * 97 + int(text.count('W')) * 31; };
    rq.showProgress = [&] { run.progress.append(QStringLiteral("show")); };
    rq.progress = [&](int index, int count, const QString& text) {
        run.progress.append(QString::number(index) + '/' + QString::number(count) + ' ' + text);
    };
    rq.closeProgress = [&] { run.progress.append(QStringLiteral("close")); };
    if (pumping) rq.processEvents = [] {};
    ListingEngine engine;
    run.result = engine.run(rq);
    return run;
}

void expectSameListing(const ListedRun& one, const ListedRun& many) {
    const ListingResult& a = one.result;
    const ListingResult& b = many.result;
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.exportText.toUtf8(), b.exportText.toUtf8());
    EXPECT_EQ(a.locationLine, b.locationLine);
    EXPECT_EQ(a.summaryGerman, b.summaryGerman);
    EXPECT_EQ(a.summaryEnglish, b.summaryEnglish);
    EXPECT_EQ(a.totalBytes, b.totalBytes);
    EXPECT_EQ(a.tabStops, b.tabStops);
    EXPECT_EQ(a.horizontalExtent, b.horizontalExtent);
    EXPECT_EQ(a.widestDescription, b.widestDescription);
    EXPECT_EQ(one.progress, many.progress);
    ASSERT_EQ(a.facts.size(), b.facts.size());
    for (size_t i = 0; i < a.facts.size(); ++i) {
        const FileFacts& x = a.facts[i];
        const FileFacts& y = b.facts[i];
        EXPECT_EQ(listLine(x), listLine(y));
        EXPECT_EQ(x.number, y.number);
        EXPECT_EQ(x.path, y.path);
        EXPECT_EQ(x.hostPath, y.hostPath);
        EXPECT_EQ(x.kind, y.kind) << x.path.toStdString();
        EXPECT_EQ(x.size, y.size);
    }
}

TEST(ParallelListing, AnyNumberOfThreadsGivesTheLinesOfOne) {
    fixture::TestPrefix prefix;
    LanguageGuard language;
    const int written = writeCorpus(prefix);
    ASSERT_GT(written, 40);
    // Entries that are no readable file keep their places: a folder that matches the
    // pattern, a FIFO (it must not block a worker) and a file without read permission.
    QDir(prefix.driveC()).mkpath(QStringLiteral("CORPUS/SUB.DIR"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(prefix.driveC() + "/CORPUS/PIPE.DLL").constData(), 0600), 0);
    const QString locked = prefix.writeC(QStringLiteral("CORPUS/LOCKED.EXE"), fixture::dosFile());
    ::chmod(QFile::encodeName(locked).constData(), 0);

    for (const bool german : {false, true}) {
        setGermanLanguage(german);
        for (const bool graphical : {false, true}) {
            const ListedRun one = listWith(1, graphical);
            ASSERT_EQ(one.result.entryCount(), written + 2) << "every seed, the FIFO and the locked file";
            for (const int threads : {2, 3, 8, 0}) {
                SCOPED_TRACE(testing::Message() << "german " << german << ", bars " << graphical << ", threads "
                                                << threads);
                expectSameListing(one, listWith(threads, graphical));
            }
            SCOPED_TRACE(testing::Message() << "german " << german << ", bars " << graphical << ", events taken");
            expectSameListing(one, listWith(0, graphical, true));
        }
    }
}

TEST(ParallelListing, SixteenBitModulesAreMarkedLoadedOrNotOnAnyNumberOfThreads) {
    // The markers of 16-bit modules come from the list of loaded modules, which is read
    // while the other files are probed: every line still gets the marker one thread gives.
    fixture::TestPrefix prefix;
    LanguageGuard language;
    setGermanLanguage(false);
    fixture::ProcTree proc;
    QStringList mapped;
    QStringList loadedNames, idleNames;
    for (int i = 0; i < 60; ++i) {
        const QString n = QString::number(i);
        fixture::NeSpec ne;
        ne.moduleName = "MOD" + n.toStdString();
        ne.description = "Module " + n.toStdString();
        const QString neName = QStringLiteral("CORPUS/M%1.DLL").arg(i, 3, 10, QChar('0'));
        const QString path = prefix.writeC(neName, fixture::neFile(ne));
        (i % 3 == 0 ? loadedNames : idleNames) << neName.section('/', -1);
        if (i % 3 == 0) mapped << path;
        // Files of other kinds between them, so that workers are busy with those meanwhile.
        fixture::PeSpec pe;
        prefix.writeC(QStringLiteral("CORPUS/P%1.DLL").arg(i, 3, 10, QChar('0')), fixture::peFile(pe));
        prefix.writeC(QStringLiteral("CORPUS/W%1.WAV").arg(i, 3, 10, QChar('0')),
                      fixture::waveFile(1, 11025, 11025, 8, 64));
    }
    proc.addProcess(100, mapped.first(), mapped);
    setProcRoot(proc.root());
    invalidateModuleSnapshot();

    const ListedRun one = listWith(1, false);
    QSet<QString> seenLoaded, seenIdle;
    for (const FileFacts& f : one.result.facts) {
        if (loadedNames.contains(f.name)) {
            EXPECT_EQ(f.marker, QString::fromUtf8("×")) << f.name.toStdString();
            seenLoaded.insert(f.name);
        } else if (idleNames.contains(f.name)) {
            EXPECT_EQ(f.marker, QStringLiteral("o")) << f.name.toStdString();
            seenIdle.insert(f.name);
        }
    }
    EXPECT_EQ(seenLoaded.size(), loadedNames.size());
    EXPECT_EQ(seenIdle.size(), idleNames.size());
    for (const int threads : {2, 5, 16, 0}) {
        SCOPED_TRACE(testing::Message() << "threads " << threads);
        invalidateModuleSnapshot();
        expectSameListing(one, listWith(threads, false));
    }
    setProcRoot(QString());
    invalidateModuleSnapshot();
}

TEST(ParallelListing, WorkersFormatWithTheSeparatorsTheRunBeganWith) {
    // The kind descriptions (a wave's duration) use the decimal sign of the run's scope,
    // which belongs to the calling thread: the workers must see the same one.
    fixture::TestPrefix prefix;
    LanguageGuard language;
    setGermanLanguage(false);
    writeCorpus(prefix);
    const RegionalSettingsScope regional(RegionalSettings{"'", "#", "dd.MM.yyyy", "HH:mm:ss", "deu"});
    const ListedRun one = listWith(1, false);
    const ListedRun many = listWith(4, false);
    expectSameListing(one, many);
    const auto wave = std::find_if(one.result.facts.begin(), one.result.facts.end(), [](const FileFacts& f) {
        return f.name.endsWith(QLatin1String(".WAV")) && f.description.contains('#');
    });
    EXPECT_NE(wave, one.result.facts.end()) << "a wave's duration with the scope's decimal sign";
}

} // namespace
