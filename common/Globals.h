// The program-wide value that the windows still share for the whole run.
#pragma once

#include <QString>

extern bool endCancelled; // the trash box cancelled the end of the program
