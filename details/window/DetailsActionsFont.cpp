// The font commands of the details window.
#include "details/window/DetailsActionsFont.h"

#include "details/window/DetailsWindow.h"
#include "inspect/FontResource.h"
#include "inspect/window/TemporaryFont.h"
#include "platform/Seam.h"
#include "viewers/window/TrueTypeViewer.h"

#include <QPushButton>

void showTrueType(DetailsWindow* window, QPushButton* button) {
    // The font is registered for as long as its viewer is open. The user's sample text
    // goes from one viewer to the next: the main window keeps it.
    TemporaryFont font;
    if (!showTrueTypeViewer(window, window->path(), font, window->trueTypeSamples()))
        button->setEnabled(false);
}

void checkFontValidity(DetailsWindow* window) {
    const FontCheck check = checkFontResource(window->path(), window->fields().description);
    MessageBox(window, check.text, MB_OK, check.title);
}
