// Finding the desktop's text editor: the text/plain associations of mimeapps.list and
// mimeinfo.cache, desktop entries that do not count, $VISUAL and the usual editors, and
// the Exec line with the file put in.
#include "platform/TextEditor.h"

#include "tests/fixtures/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The file is put in once: at the first field code for files, or at the end if there is none, and
// a second %f vanishes. %i, %c and %k are dropped, and %% becomes a single percent sign. An
// unclosed quote, or a line that leaves no program, gives an empty list, not the file alone.
TEST(DesktopExecWords, QuotingFieldCodesAndTheFile) {
    // The blank in the name shows that the file stays one word, even inside --file=%f.
    const QString file = QStringLiteral("/tmp/a b.htm");
    struct Case {
        const char* exec;
        QStringList words;
    } cases[] = {
        {"gedit %U", {"gedit", file}},
        {"mousepad %F", {"mousepad", file}},
        {"kate -b %u", {"kate", "-b", file}},
        {"leafpad", {"leafpad", file}},
        {"edit --file=%f --again %f", {"edit", "--file=" + file, "--again"}},
        {"\"/opt/My Editor/bin/ed\" %f", {"/opt/My Editor/bin/ed", file}},
        {"ed \"say \\\"hi\\\" \\$HOME \\\\\" %f", {"ed", "say \"hi\" $HOME \\", file}},
        {"ed %i %c %k %f", {"ed", file}},
        {"ed 100%% %f", {"ed", "100%", file}},
        {"  ed\t%f  ", {"ed", file}},
        {"ed \"unclosed %f", {}},
        {"", {}},
        {"%i", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(desktopExecWords(QString::fromUtf8(c.exec), file), c.words);
    }
}

// Every place the search looks at is moved into a temporary folder through the environment, so the
// editors and associations of the machine running the tests play no part. Tests then build
// programs, desktop entries and lists there and call find().
class TextEditor : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    std::vector<std::unique_ptr<fixture::ScopedEnv>> env;
    QString bin, config, data, systemData;

    void SetUp() override {
        bin = dir.filePath("bin");
        config = dir.filePath("config");
        data = dir.filePath("data");
        systemData = dir.filePath("system");
        for (const QString& d : {bin, config, data + "/applications", systemData + "/applications"})
            QDir().mkpath(d);
        // PATH holds only bin, so a program counts as installed only if program() made it. The
        // folder in XDG_CONFIG_DIRS is never created.
        const std::pair<const char*, QString> values[] = {
            {"PATH", bin},
            {"XDG_CONFIG_HOME", config},
            {"XDG_CONFIG_DIRS", dir.filePath("noconfig")},
            {"XDG_DATA_HOME", data},
            {"XDG_DATA_DIRS", systemData},
            {"XDG_CURRENT_DESKTOP", "Fixture:Other"},
        };
        for (const auto& [name, value] : values)
            env.push_back(std::make_unique<fixture::ScopedEnv>(name, value.toUtf8()));
        // VISUAL must stay the last entry, as the tests change it through env.back().
        env.push_back(std::make_unique<fixture::ScopedEnv>("VISUAL"));
        env.back()->unset();
    }
    void write(const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The file needs the execute permission to count as a program. The full path is returned
    // because that is what the command found must begin with, even where the entry gives a bare
    // name.
    QString program(const char* name) {
        const QString path = bin + "/" + name;
        write(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    void entry(const QString& folder, const char* id, const QByteArray& lines) {
        write(folder + "/applications/" + id, "[Desktop Entry]\nType=Application\nName=x\n" + lines);
    }
    std::optional<QStringList> find() { return textEditorCommand(QStringLiteral("/f/page.htm")); }
};

TEST_F(TextEditor, TheDefaultApplicationForPlainText) {
    const QString editor = program("fixedit");
    // gedit is one of the usual editors, so a search that missed the default application would
    // fall back to it and fail the comparison. It also stands in an earlier section of the list,
    // which must not win over the default applications.
    program("gedit");
    entry(systemData, "fixedit.desktop", "Exec=fixedit --new-window %U\n");
    write(config + "/mimeapps.list",
          "[Added Associations]\ntext/plain=gedit.desktop;\n"
          "[Default Applications]\ntext/html=firefox.desktop\ntext/plain=fixedit.desktop;gedit.desktop;\n");
    EXPECT_EQ(find(), (QStringList{editor, "--new-window", "/f/page.htm"}));
}

TEST_F(TextEditor, TheDesktopsOwnListComesFirstAndEntriesThatDoNotCountAreSkipped) {
    const QString kate = program("kate");
    program("vim");
    program("hiddenedit");
    entry(data, "kate.desktop", "Exec=kate -b %u\n");
    entry(data, "vim.desktop", "Exec=vim %F\nTerminal=true\n");
    entry(data, "hidden.desktop", "Exec=hiddenedit %f\nHidden=true\n");
    entry(data, "gone.desktop", "Exec=notinstalled %f\n");
    entry(data, "tried.desktop", "TryExec=notthere\nExec=kate %f\n");
    entry(data, "noentry.desktop", "");
    // Replaces the entry just written with one that lacks the [Desktop Entry] group, so its Exec
    // line must not be used.
    write(data + "/applications/noentry.desktop", "[Something Else]\nExec=kate\n");
    write(config + "/mimeapps.list", "[Default Applications]\ntext/plain=kate.desktop\n");
    // The file name comes from the second desktop in XDG_CURRENT_DESKTOP, in small letters; the
    // first has no list. Each name before kate.desktop fails for a reason of its own: it needs a
    // terminal, is hidden, its program or its TryExec is missing, it has no proper group, or it
    // leads out of the folder.
    write(config + "/other-mimeapps.list",
          "[Default Applications]\ntext/plain=vim.desktop;hidden.desktop;gone.desktop;tried.desktop;"
          "noentry.desktop;../evil.desktop;kate.desktop\n");
    EXPECT_EQ(find(), (QStringList{kate, "-b", "/f/page.htm"}));
}

TEST_F(TextEditor, TheMimeCacheThenVisualThenTheUsualEditors) {
    const QString cached = program("cachedit");
    entry(systemData, "cachedit.desktop", "Exec=cachedit\n");
    write(systemData + "/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=cachedit.desktop;\n");
    EXPECT_EQ(find(), (QStringList{cached, "/f/page.htm"}));

    // Each source is taken away before the next is tried, since the first one that yields an
    // installed editor ends the search.
    QFile::remove(systemData + "/applications/mimeinfo.cache");
    const QString visual = program("myvisual");
    // The value is split into words, so -x is passed as an argument before the file.
    env.back()->set("myvisual -x");
    EXPECT_EQ(find(), (QStringList{visual, "-x", "/f/page.htm"}));

    // A VISUAL whose program is not installed is passed over, not returned as a command that
    // cannot start.
    env.back()->set("notinstalled");
    const QString mousepad = program("mousepad");
    EXPECT_EQ(find(), (QStringList{mousepad, "/f/page.htm"}));
    // mousepad is still there, so this shows that gedit comes before it.
    const QString gedit = program("gedit");
    EXPECT_EQ(find(), (QStringList{gedit, "/f/page.htm"}));

    QFile::remove(mousepad);
    QFile::remove(gedit);
    // cachedit is still installed, but no list names it any more and it is not one of the usual
    // editors, so nothing is found.
    EXPECT_EQ(find(), std::nullopt);
}

} // namespace
