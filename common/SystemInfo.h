// The report of the system information box without its window: the six lines of its
// two columns, the licence lines and where the system-information program lies.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// The facts the report is made of, as the platform services give them.
struct SystemInfoFacts {
    uint64_t freeSpace = 0;      // GetFreeSpace (0), bytes
    unsigned freeResources = 0;  // GetFreeSystemResources (0), percent
    uint32_t winFlags = 0;       // GetWinFlags
    uint32_t tickCount = 0;      // GetTickCount, milliseconds
    uint32_t timerResolution = 1000;
    uint32_t version = 0;        // GetVersion
    QString versionText;         // userText (516), which the window fills in
    bool debug = false;          // the SM_DEBUG metric
};
// Every fact but the version text.
SystemInfoFacts readSystemInfoFacts();

// "Speicherplatz:" ... "DOS-Version:", each line ending with a line feed.
QString systemInfoCaptions();
// The values in the same order; now is the moment the box opens.
QString systemInfoValues(const SystemInfoFacts& facts, const QDateTime& now);
// The parts of the values.
QString windowsStartText(uint32_t tickCount, uint32_t timerResolution, const QDateTime& now);
QString windowsVersionText(const QString& versionText, uint32_t version, bool debug);
QString dosVersionText(uint32_t version);

// The system-information program: msinfo32.exe in the Windows directory's
// msapps\msinfo folder, else msinfo.exe there when msinfo32.exe is missing or the system
// directory holds no win32s16.dll; empty when the chosen file does not exist.
QString systemInfoProgramPath();

// The Windows 95 picture's message.
QString windows95Message();
