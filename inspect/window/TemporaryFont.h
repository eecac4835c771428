// Temporary font registration: a TrueType file that is not installed is made available
// to the program's controls for as long as its preview lasts, through a font resource
// file in the run's private temporary folder (privateTemporaryFolder). The preview's
// opener owns the registration; it holds at most one at a time.
#pragma once

#include <QString>

// What making a font usable for a preview came to.
enum class FontInstalled {
    AlreadyInstalled,     // the controls knew the face already: no registration was needed
    RegisteredForPreview, // registered for the preview
    Unusable,             // it cannot be registered, or the controls do not take its face
};

// One font made usable for a preview: the registration and its removal, which at the
// latest comes when the object goes.
class TemporaryFont {
  public:
    TemporaryFont() = default;
    ~TemporaryFont();
    TemporaryFont(const TemporaryFont&) = delete;
    TemporaryFont& operator=(const TemporaryFont&) = delete;

    // Makes the font usable, sets fontInstalledState and returns the face name for a
    // preview control: "Arial" when the font cannot be used, "" when the file does not
    // exist or cannot be turned into a font resource. An earlier registration goes first.
    QString trueTypeFaceName(const QString& path);
    // Undoes the registration if one is active; otherwise does nothing.
    void removeTemporaryFont();
    // The face name of a font that was installed already: its family when a control
    // takes it, else the face that the font registry holds for its full name; "Arial"
    // and Unusable when neither can be used.
    QString installedFaceName(const QString& path);
    // The preview control does not take the face given: the font counts as unusable.
    void setUnusable() { state_ = FontInstalled::Unusable; }

    FontInstalled fontInstalledState() const { return state_; }
    // A temporary font resource file exists and is registered.
    bool temporaryFontActive() const { return active_; }
    // Host path of the temporary font resource file ("TTF" + number + ".TMP" in the
    // run's private temporary folder).
    const QString& temporaryFontFile() const { return file_; }

  private:
    FontInstalled state_ = FontInstalled::RegisteredForPreview;
    bool active_ = false;
    QString file_;
};

// The face name stored in the font resource file that [fonts] names for the full name
// + " (TrueType)" (a path without drive is in the system directory); "" when none.
QString faceNameFromRegistry(const QString& fullName);
// Clears the file's attributes and deletes it (through the seam).
void deleteFileForced(const QString& path);
