// Temporary font registration: a TrueType file that is not installed is made available
// to the program's controls for as long as its preview lasts, through a font resource
// file in the run's private temporary folder (privateTemporaryFolder). At most one
// temporary registration exists at a time.
#pragma once

#include <QString>

// -1 the font was already installed, 0 registered for the preview, 99 cannot be used.
extern int fontInstalledState;
// A temporary font resource file exists and is registered.
extern bool temporaryFontActive;
// Host path of the temporary font resource file ("TTF" + number + ".TMP" in the run's
// private temporary folder).
extern QString temporaryFontFile;

// Makes the font usable, sets fontInstalledState and returns the face name for a
// preview control: "Arial" when the font cannot be used, "" when the file does not exist
// or cannot be turned into a font resource.
QString trueTypeFaceName(const QString& path);
// Undoes a temporary registration if one is active; otherwise does nothing.
void removeTemporaryFont();
// The face name of a font that was installed already: its family when a control takes
// it, else the face that the font registry holds for its full name; "Arial" with state 99
// when neither can be used.
QString installedFaceName(const QString& path);
// The face name stored in the font resource file that [fonts] names for the full name
// + " (TrueType)" (a path without drive is in the system directory); "" when none.
QString faceNameFromRegistry(const QString& fullName);
// Clears the file's attributes and deletes it (through the seam).
void deleteFileForced(const QString& path);
