// velunka-cli test: reads the plan, runs it on each --port's board, each a socket of a station
// with a thread and a link of its own (one port is a station of one socket, shown as a run on its
// own), prints each step as it ends and the verdict (as text or JSON), keeps the JUnit and CSV
// reports and the results, and turns the runs' records into the exit status.
#pragma once

#include <QList>

class CliSession;
struct PlanRunRecord;

// 0 passed, 1 an expectation not met, 2 a bad plan or report file, 3 the board not reached,
// 4 a failure on the line (or the outputs not switched off at the end), 128 + N for signal N.
int planExitStatus(const PlanRunRecord &record);

// A station: the worst of its sockets' statuses (a stop, then 4, then 3, then 7, then 1), each
// socket's as planExitStatus gives it.
int stationExitStatus(int stopCause, const QList<int> &socketStatuses);

// The plan on the board of --port (3 where none is given), or on every --port's board at once,
// each a socket of the station, numbered from 1.
int runTestPlan(CliSession &session);
