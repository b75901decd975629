#pragma once

#include <string>

// The program's locale and message catalogue, set up once at start.

// Sets each locale category from the environment on its own (LC_ALL, then
// LC_<category>, then LANG, as setlocale reads them): a category whose
// locale is not installed stays C, and the others still take effect.
void useEnvironmentLocale();

// The folder of the program's message catalogues, text domain "varnolt":
// the build tree's when the running program is one of the build's (it lies
// beside the build's CMakeCache.txt), else the locale folder of the prefix
// the program is installed in, found from the program's own place. Empty
// where that folder, or the program's, is writable by others.
std::string catalogueFolder();

// Makes "varnolt" the text domain, read from the given folder, its texts
// handed out in UTF-8; for an empty folder the texts stay as written.
// Entries of LANGUAGE that are paths rather than names are dropped first.
void useCatalogue(const std::string& folder);
