// The program's settings file NORLIGHT.INI: its path, single reads and writes, and the
// values written when the program ends.
#include "common/Settings.h"

#include "common/Paths.h"
#include "platform/Profile.h"

#include <climits>

#ifndef QUILLMAR_VERSION_TEXT
#define QUILLMAR_VERSION_TEXT " 2.31"
#endif

const char* const programName = "Quillmar";

namespace {

// The settings' own record of where their file is, set by buildSettingsPath.
QString storedPath;

// Callers that come before the main window (language detection, a beep) still find
// the file.
const QString& settingsPath() {
    if (storedPath.isEmpty()) buildSettingsPath();
    return storedPath;
}

} // namespace

const QString& settingsFilePath() {
    return storedPath;
}

void buildSettingsPath() {
    storedPath = windowsDirectory() + "NORLIGHT.INI";
}

QString readSetting(const QString& key) {
    QString value;
    GetPrivateProfileString(programName, key, "", value, 128, settingsPath());
    return value;
}

void writeSetting(const QString& key, const QString& value) {
    // A settings file that cannot be written is no reason to bother the user.
    WritePrivateProfileString(programName, key, value, settingsPath());
}

DeleteTo deleteToSetting() {
    return readSetting(QStringLiteral("DeleteTo")).compare(u"Trash", Qt::CaseInsensitive) == 0
               ? DeleteTo::DesktopTrash
               : DeleteTo::Removal;
}

int nextUseCount(const QString& lastUsed) {
    const qsizetype open = lastUsed.indexOf(u'[');
    if (open < 0) return 1;
    // A count grown past what an int holds (a hand-edited file) stays at the top.
    int count = 0;
    for (qsizetype i = open + 1; i < lastUsed.size() && lastUsed[i] >= u'0' && lastUsed[i] <= u'9'; ++i) {
        const int digit = lastUsed[i].unicode() - u'0';
        if (count > (INT_MAX - digit) / 10) {
            count = INT_MAX - 1;
            break;
        }
        count = count * 10 + digit;
    }
    return count + 1;
}

void writeShutdownSettings(const QString& appPath, const QDateTime& now) {
    writeSetting("Version", QUILLMAR_VERSION_TEXT);
    QString dir = appPath;
    while (dir.endsWith(u'\\'))
        dir.chop(1);
    writeSetting("AppPath", dir);
    const int count = nextUseCount(readSetting("LastUsed"));
    writeSetting("LastUsed", now.toString("MM-dd-yyyy") + "," + now.toString("HH:mm:ss") + " [" +
                                 QString::number(count) + "]");
}
