#pragma once

// What screen readers (AT-SPI on Linux) are told about our own window and
// control classes, beyond what Qt knows of its own widgets:
//  - a form is a frame, or a dialog when it is typed as one (the About
//    window), named by its caption, rather than a nameless "filler";
//  - TImage is an image and TBevel a panel, each named by the
//    accessibleName its window description gives it.
// Labels, edit boxes and buttons are Qt's own: a label names the edit box it
// is the buddy of. Installed once; safe to call more than once.
void InstallAccessibility();
