#pragma once

// The process entry of Varnolt.
class MainClass {
public:
    // Command-line arguments are accepted and ignored.
    static int Main(int argc, char** argv);
};
