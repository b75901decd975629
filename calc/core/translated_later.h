#pragma once

// Marks a text for the message catalogue where it is translated later,
// at the place it is shown.
#define N_(text) text
