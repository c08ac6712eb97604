/*
 * Holds one global measurer pointer without owning it; Install replaces it outright.
 */
#include "platform/ui/ITextMeasurer.h"

namespace {
ITextMeasurer* g_measurer = nullptr;  // frame thread only
}

ITextMeasurer* ITextMeasurer::Current() { return g_measurer; }
void ITextMeasurer::Install(ITextMeasurer* measurer) { g_measurer = measurer; }
