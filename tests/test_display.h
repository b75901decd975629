#pragma once

// The X display a test process runs on. ctest hands each test that asks for
// one ("RESOURCE_GROUPS displays:1") a display of its own from the resource
// file the test command writes (CTEST_RESOURCE_GROUP_0_DISPLAYS=id:N,slots:1),
// so that tests driving input through XTest run side by side without
// sharing focus, pointer or clipboard. Run without that file (ctest or a test
// binary by hand, under xvfb-run), it takes $DISPLAY and holds a lock for
// it until the process ends, so that such tests take turns on it.
// Returns false, with a message on stderr, where there is no display.
bool useTestDisplay();
