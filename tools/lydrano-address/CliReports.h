#pragma once
// The results lydrano-address prints on standard output, as text for a
// person or as JSON (--json) for a script.
//
// list, text: one instrument a line, fields separated by a tab, top first:
// name, node, VID:PID (as lsusb writes it), access
//   ZENOlite K41 (Serial=0815)<TAB>/dev/hidraw3<TAB>152a:83f1<TAB>ok
//   Tormel7<TAB>/dev/hidraw4<TAB>152a:83f0<TAB>no access
// (the fix runs over several lines: the runner prints it on standard error)
// list, JSON:
//   {"instruments": [{"name": "...", "serial": "...", "node": "...", "vid_pid": "152a:83f1",
//                     "accessible": false, "fix": "..."}]}   ("fix" only when not accessible)
//
// read, text: the instrument, the mark, then the five lines as stored:
//   instrument: ZENOlite K41 (Serial=0815)
//   mark: center
//   1: Q V T GmbH
//   ...
// read, JSON:
//   {"instrument": "...", "node": "...", "mark": "center", "lines": ["Q V T GmbH", ...]}
//
// write, text: one result line per instrument tried, as it is done:
//   ZENOlite K41 (Serial=0815)<TAB>/dev/hidraw3<TAB>verified
// write, JSON (--json): one object per instrument tried, in the same order,
// the message (as on standard error) only when it was not verified:
//   {"results": [{"instrument": "...", "node": "...", "vid_pid": "152a:83f1",
//                 "result": "verified", "status": 0},
//                {..., "result": "failed", "status": 6, "message": "write failed: ..."}]}
//
// In the text output the names, nodes and lines show their control
// characters escaped (TerminalText: "\e[2J", "\x07", a backslash as "\\");
// JSON escapes them itself.
//
// The mark is the one line 1 carries: "none", "center" or "right". A line 1
// with both marks (1E 1F) reads as "right": the window formats it Center
// and then Right, and shows it right-aligned.

#include "address/AddressBlock.h"
#include "tools/lydrano-address/AddressLink.h"
#include "tools/lydrano-address/ExitStatus.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace lydrano::address_tool::CliReports {

QString markName(const address::AddressBlock::Decoded& decoded);

QString listText(const std::vector<InstrumentEntry>& instruments);
QByteArray listJson(const std::vector<InstrumentEntry>& instruments);

QString readText(const InstrumentEntry& instrument, const address::AddressBlock::Decoded& decoded);
QByteArray readJson(const InstrumentEntry& instrument, const address::AddressBlock::Decoded& decoded);

// How the write of one instrument ended.
struct WriteReport {
    InstrumentEntry instrument;
    QString result;  // "verified", "not verified", "failed", "no access", "not written", "stopped"
    ExitStatus status;
    QString message; // what went wrong, without the instrument's name; empty when Ok
};

QString writeLine(const WriteReport& report);
QByteArray writeJson(const std::vector<WriteReport>& reports);

} // namespace lydrano::address_tool::CliReports
