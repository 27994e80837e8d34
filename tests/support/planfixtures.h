// The test plans that several tests run, written once: each names what it does on the board, and
// the unit or jig it expects there.
#pragma once

#include <QByteArray>

namespace Plans {

// B5 switched on, the operator asked, then the inputs read with B5 still on; the unit's own
// inputs read B=0x21.
inline const QByteArray Insert = R"(name: Einlegen
steps:
  - name: B5 an
    send: [0x20, 0, 0]
  - name: Einlegen
    prompt: "Prüfling einlegen und Klemme schließen"
  - name: Prüfen
    expect: {B: 0x21}
)";

// One reading, with nothing asked of the operator.
inline const QByteArray InsertWithoutPrompt = "name: Einlegen\nsteps:\n  - expect: {B: 0x21}\n";

// A reading of the unit's own inputs (B=0x21), then B5 on: passes on any board that answers.
inline const QByteArray Short = "name: Kurz\nsteps:\n  - name: Ruhe\n    expect: {B: 0x21}\n  - send: [0x20, 0, 0]\n";

// A jig in each nest leads B5 to C0 and B4 to C1; the unit's own inputs read B=0x21. Its last
// reading waits for B as long as a unit may take to answer.
inline const QByteArray Nest = R"(name: Nestprüfung
steps:
  - name: Ruhe
    send: [0, 0, 0]
    expect: {C: {value: 0x00, mask: 0x03}}
  - name: B5 auf C0
    send: [0x20, 0, 0]
    expect: {set: [C0], clear: [C1]}
  - name: Puls D3
    pulse: D3
    hold: 50
  - name: B lesen
    expect: {B: 0x21, within: 20000}
)";

} // namespace Plans
