#pragma once

// The start of the window program: its command line, locale, toolkit and
// main loop.

// Runs Varnolt's window until it is closed; the process's exit status.
// --help and --version print and return without a display; any other
// argument is accepted and ignored.
int runWindow(int argc, char** argv);

// Large blocks (a table's rows, its sort buffers) are mapped on their own
// and go back to the system when freed. Left to itself the C library
// raises that threshold each time such a block is freed, so that from the
// second search on the rows would come from the heap, which does not
// shrink back.
void keepLargeBlocksMapped();
