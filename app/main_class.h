#pragma once

// The process entry of Varnolt.
class MainClass {
public:
    // Command-line arguments are accepted and ignored.
    static int Main(int argc, char** argv);

    // Large blocks (a table's rows, its sort buffers) are mapped on their
    // own and go back to the system when freed. Left to itself the C
    // library raises that threshold each time such a block is freed, so
    // that from the second search on the rows would come from the heap,
    // which does not shrink back.
    static void keepLargeBlocksMapped();
};
