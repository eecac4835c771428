// quillmar --picture FILE --png OUT: the picture drawn by the picture library, which this
// program loads only for it.
#pragma once

#include "viewers/PictureOutput.h"

#include <cstdio>

// Finds the file's host path (a DOS path through the prefix), then loads the library and
// lets it read, draw and write; returns the exit status: 0 written, 1 no picture, 2 a
// file that cannot be read or written, or a library that cannot be loaded.
int runPictureCommand(PictureRequest request, FILE* out, FILE* err);
