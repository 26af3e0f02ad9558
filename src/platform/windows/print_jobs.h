// The print system as the engine reaches it: runs the print panel and the page loop of one print
// through the installed user interface (host/print.h). Main task only.
#pragma once

#include "host/print.h"

using PrintPaper = host::print::Paper;
using PrintRequest = host::print::Request;
using PrintOutcome = host::print::Outcome;

// Asks for the pages in the print panel and prints them: `request.begin`, `request.drawPage`
// for each page of the chosen range, `request.end`. Nothing of the request runs when the panel
// was cancelled or no printer could be reached.
PrintOutcome Print_Run(const PrintRequest& request);
