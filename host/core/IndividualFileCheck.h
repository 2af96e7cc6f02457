// Checks an individual file a plug-in saved (its best member's genes, one
// "%g," line each) holds whole gene lines: a write cut short by a full disk
// leaves an empty file or one whose last line is incomplete.
#pragma once

#include <string>

// True when the file holds one gene line or more, each whole; false with
// the reason ("the file is empty", "line 12 is not a gene", ...).
bool CheckIndividualFile(const std::string& path, std::string& reason);
