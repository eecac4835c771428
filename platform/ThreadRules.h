// Which services of the platform layer may be called from which thread. The program has
// one interface thread; the copies search may walk on one worker thread beside it. This
// header holds no code: it is the rule every caller and every change of the layer keeps.
//
// Any thread (safe while another thread uses them):
// - platform/Drives.h: every service. The drive table, the prefix, the per-folder name
//   tables and the test hooks sit behind one lock that each service holds for its call,
//   so a look-up never sees a table half rebuilt. resetDriveState, setPrefixOverride and
//   the test hooks are safe too, but a walk running meanwhile then sees the new drives
//   from its next look-up on.
// - platform/Files.h: GetFileAttributes, SetFileAttributes, statPath, openFileReader,
//   readMatchingFiles, listMatchingFiles, listSubdirectories, matchesDosPattern,
//   splitPatterns, GetTempFileName. FileReuseScope is per thread.
// - platform/Version.h: GetFileVersionInfoSize, GetFileVersionInfo, VerQueryValue,
//   VerLanguageName. The kept block sits behind a lock; the preferred language of a
//   resource is read atomically.
// - inspect/VersionText.h: fileVersionText(path, german), which takes its language as an
//   argument. The form without it reads the language of the moment: interface thread only.
// - platform/Kernel.h: SetErrorMode keeps one mode per thread; hmemcpy.
// - platform/Regional.h: regionalSettings, hostRegionalSettings, regionalPictureText,
//   shortDateText, longTimeText. A RegionalSettingsScope
//   holds for the thread that opened it; a worker opens its own, with the values its
//   caller read for it, so that it never reads WIN.INI while the interface changes it.
// - platform/Profile.h: the readers and writers (one lock over the kept files).
// - platform/HostNames.h, platform/Codepages.h, platform/PseudoFiles.h,
//   platform/ByteReader.h: no shared state. One ByteReader (or copies of it) belongs to
//   one thread at a time.
//
// Interface thread only:
// - setGermanLanguage / germanLanguage and pick() (common/Language.h): a worker takes its
//   language as an argument instead.
// - setVersionInterfaceGerman (platform/Version.h), through setGermanLanguage.
// - platform/Seam.h and platform/WidgetSeam.h: message boxes, beeps, file dialogs,
//   program starts, deletions; everything a user sees or answers.
// - platform/Modules.h: the module snapshot is kept without a lock.
// - platform/Programs.h (it starts programs through the seam; GetActiveWindow is the
//   last start's process), platform/WindowSwitch.h (it talks to the desktop through
//   the application's own X11 connection), and the program-wide values of
//   common/Globals.h.
//
// - listing/MainWindow.h: the window keeps the last listing's lines and, per file, only
//   its paths (listedFile); both belong to the interface thread. After a listing it hands
//   the C library's free pages back (malloc_trim), once the run and its helpers are done.
// - details/CopiesSearch.h: searchCopies and the row and text functions (the language is
//   an argument); CopiesSearchRunner itself lives on the interface thread.
//
// A worker hands its results to the interface thread through queued signals or callbacks
// that the caller marshals; it never touches a widget.
#pragma once
