#pragma once
// The outcome of a test as the sysop reads it: one line of text, one JSON object, one CSV row.

#include <string>
#include <vector>

#include "check/check_upload.h"

namespace check {

// "GAME.ZIP: passed (ZIP, 3 files, newest 2026-12-30, oldest 2020-01-01), kept: /srv/x/GAME.ZIP",
// fit for a terminal: control bytes of host names show as "?".
std::string outcome_line(const CheckOutcome& outcome);

// The text with its control characters (which a host name may hold, to clear a terminal or
// recolour it: C0, DEL and C1, the last in UTF-8 or as lone bytes; or to show it in another
// order: the bidirectional embeddings, overrides and isolates) and every other byte that is no
// UTF-8 as "?".
std::string printable(std::string text);

// One JSON object on one line: file, verdict, failure, reason, kind, files, newest, oldest,
// gif_resolution, name, where, path, description (an array of lines), note.
std::string outcome_json(const CheckOutcome& outcome);

// The CSV header and one row (RFC 4180: fields quoted where needed, the description's lines
// joined by line feeds inside their field). A field that a spreadsheet would take for a formula
// (it begins with a tab or CR, or with =, +, -, @ after any blanks: a name or a FILE_ID.DIZ line
// can) gets a ' before it.
std::string csv_header();
std::string outcome_csv(const CheckOutcome& outcome);

// A JSON string literal of a UTF-8 text (bytes that are no UTF-8 become U+FFFD; the C0 and
// C1 controls and DEL are escaped, so that a terminal the objects are written to sees none).
std::string json_string(const std::string& text);

}  // namespace check
