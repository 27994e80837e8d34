// velunka-cli results sync: forwards the runs that wait in the station's file for a server that
// was out of reach when they ran.
#pragma once

struct CliArguments;

// 0 when every waiting run has arrived, 6 when a server or the station's file failed.
int syncResults(const CliArguments &arguments);
