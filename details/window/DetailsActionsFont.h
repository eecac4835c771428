// The font commands of the details window: "&View TrueType" for TrueType files and
// "&Check Font Validity" for font resource files.
#pragma once

class DetailsWindow;
class QPushButton;

// Opens the TrueType viewer for the window's file; a font that cannot be used disables
// the button instead, for this window.
void showTrueType(DetailsWindow* window, QPushButton* button);
// Tells whether the .FOT file's TrueType file still exists and whether WIN.INI's [fonts]
// section names the .FOT file, in a plain message box titled face + " (TrueType)".
void checkFontValidity(DetailsWindow* window);
