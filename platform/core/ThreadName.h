#pragma once
// Names the calling thread for the system's tools (top -H, perf, gdb): at most 15 characters
// show. Only a label: nothing depends on it, and where the system cannot name threads it does nothing.
void NameThisThread(const char* name);
