// Which services of the platform layer may be called from which thread. The program has
// one interface thread; the copies search may walk on one worker thread beside it (which
// reads folders on a pool of its own, details/CopiesSearch.h), and a listing probes its
// files on a pool of worker threads (listing/Listing.h), at a lower priority than the
// interface thread when the window lists. After a listing the main window hands the C
// library's free pages back on a short thread of its own, which calls nothing of the
// program. This header holds no code: it is the rule every caller and every change of the
// layer keeps.
//
// Any thread (safe while another thread uses them):
// - platform/Drives.h: every service. The drive table, the prefix, the per-folder name
//   tables and the test hooks sit behind one lock that each service holds for its call,
//   so a look-up never sees a table half rebuilt. resetDriveState, setPrefixOverride and
//   the test hooks are safe too, but a walk running meanwhile then sees the new drives
//   from its next look-up on.
// - platform/Files.h: GetFileAttributes, SetFileAttributes, statPath, openFileReader, openListedFileReader,
//   readMatchingFiles, listMatchingFiles, listSubdirectories, matchesDosPattern,
//   splitPatterns, GetTempFileName, privateTemporaryFolder (behind a lock of its own),
//   fileAttributesOfEntry. FileReuseScope (and reuseOpenedFile, which fills it) is per thread.
// - platform/HostFiles.h: every service (the drive root comes from platform/Drives.h).
// - platform/DesktopTrash.h: every service; TrashPlaces::ofThisUser reads the environment,
//   which nothing of the program changes while it runs.
// - platform/Version.h: GetFileVersionInfoSize, GetFileVersionInfo, VerQueryValue,
//   VerLanguageName. Each thread keeps its own last block (clearVersionCache forgets all of
//   them); the preferred language of a resource is read atomically.
// - inspect/VersionText.h: fileVersionText(path, german), which takes its language as an
//   argument. The form without it reads the language of the moment: interface thread only.
// - inspect/ExeProbe.h: probeExecutable(path, german) and versionDescriptionSuffix;
//   inspect/FileKind.h: describeFileKind(path, description, german), trueTypeName. The
//   forms without the language read the language of the moment: interface thread only.
//   The kind descriptions format numbers with regionalSettings(): a worker opens a
//   RegionalSettingsScope with the values its caller read.
// - platform/Modules.h: GetModuleHandle, GetModuleUsage, ModuleFirst / ModuleNext,
//   invalidateModuleSnapshot, setProcRoot. The snapshot, the walk position's list and the
//   folder override sit behind one lock; a snapshot is never changed once taken, so a
//   look-up reads it unlocked. One walk runs at a time (it is the interface's).
// - platform/Kernel.h: SetErrorMode keeps one mode per thread; hmemcpy.
// - platform/Regional.h: regionalSettings, hostRegionalSettings, regionalPictureText,
//   shortDateText, longTimeText. A RegionalSettingsScope
//   holds for the thread that opened it; a worker opens its own, with the values its
//   caller read for it, so that it never reads WIN.INI while the interface changes it.
// - platform/Profile.h: the readers and writers (one lock over the kept files).
// - viewers/MetafileRenderer.h: playMetafile and drawMetafile, on a painter of an image
//   that belongs to the calling thread (never a widget's). The Metafile is shared
//   read-only, never changed once read; the stop flag of DrawingControl is the one thing
//   another thread sets. The picture view (viewers/PictureView.h) draws on the global
//   thread pool and hands each image to the interface thread through a queued call; a
//   drawing for a size left behind is stopped and never shown.
// - platform/HostNames.h, platform/Codepages.h, platform/PseudoFiles.h,
//   platform/ByteReader.h, platform/DisplayCheck.h: no shared state. One ByteReader (or copies of it) belongs
//   to one thread at a time.
//
// The listing's probing workers each have a descriptor table of their own (they take it
// when their entries come): a file a worker opens is closed by that worker, before its
// probe of the entry ends, and no descriptor passes between a worker and another thread
// but those open before the entries came (the folder read).
//
// Interface thread only:
// - setGermanLanguage / germanLanguage() and pick() (common/Language.h): a worker takes its
//   language as an argument instead.
// - setVersionInterfaceGerman (platform/Version.h), through setGermanLanguage.
// - platform/Seam.h and platform/window/WidgetSeam.h: message boxes, beeps, file dialogs,
//   program starts, deletions; everything a user sees or answers.
// - platform/Programs.h (it starts programs through the seam; GetActiveWindow is the
//   last start's process), platform/window/WindowSwitch.h (it talks to the desktop through
//   the application's own X11 connection), the program-wide values of
//   common/Globals.h, and what the windows share through common/window/WindowServices.h (the
//   look, the screen's measures, the application title).
//
// - listing/window/MainWindow.h: the window keeps the last listing's lines and, per file, only
//   its paths (listedFile); both belong to the interface thread. After a listing it hands
//   the C library's free pages back (malloc_trim), once the run and its helpers are done.
// - platform/FolderWalk.h: a walk runs on its calling thread, which gets every delivery;
//   its pool reads folders and fills their visits (FolderVisit) on whichever thread reads
//   them, each visit touched by one thread at a time, and opens a RegionalSettingsScope
//   with the values the caller's thread had.
// - listing/Catalogue.h: runCatalogue calls its callbacks on its calling thread only; the
//   walk's threads list each folder (ListingEngine::run with its language given and one
//   thread), read the version blocks and hashes and make the folder's block.
// - details/CopiesSearch.h: searchCopies and the row and text functions (the language is
//   an argument); CopiesSearchRunner itself lives on the interface thread. searchCopies
//   calls its callbacks on its calling thread only; its pool reads folders and makes the
//   rows' other columns, and the calling thread converts the dates to local time.
//
// - listing/Listing.h: ListingEngine::run itself runs on the interface thread and calls
//   every callback of the request there (width measure, progress, event pump); only the
//   probes of the files (the host path, the header probe, version text and kind
//   description) and the texts of their lines run on its workers (and on the calling
//   thread, for an entry that is due before a worker took it), with the language and
//   separators the run began with. The marker of a 16-bit module (loaded or not) is looked
//   up on the calling thread, which also takes the lines in the order of the files. The
//   first worker that meets such a module reads the list of loaded modules
//   (prepareModuleSnapshot) while the others go on. The run joins its workers before it
//   returns, also when it ends with an exception.
//
// A worker hands its results to the interface thread through queued signals or callbacks
// that the caller marshals; it never touches a widget.
#pragma once
