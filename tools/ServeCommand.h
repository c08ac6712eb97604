#pragma once
// `shell-tool serve`: everything the client talks to over HTTP (content, version list, central
// server, log collector) on 127.0.0.1, with failures injected on request, for the demo and for
// manual tests.
#include "tools/ToolCommand.h"

ToolCommand ServeCommand();
