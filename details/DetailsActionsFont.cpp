// The font commands of the details window.
#include "details/DetailsActionsFont.h"

#include "details/DetailsWindow.h"
#include "inspect/FontResource.h"
#include "platform/Seam.h"
#include "viewers/TrueTypeViewer.h"

#include <QPushButton>

void showTrueType(DetailsWindow* window, QPushButton* button) {
    // A false return from the viewer greys out the button, and nothing in this command enables it
    // again.
    if (!showTrueTypeViewer(window, window->path())) button->setEnabled(false);
}

void checkFontValidity(DetailsWindow* window) {
    // The description field goes into the check together with the path.
    const FontCheck check = checkFontResource(window->path(), window->fields().description);
    MessageBox(check.text, MB_OK, check.title);
}
