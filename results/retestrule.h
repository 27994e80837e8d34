// The retest rule, as velunka-cli test and velunka-station both keep it: a unit that has failed a
// plan N counted runs (results/unitattempts.h) is not tested again but reported to be sorted out.
// Its runs are counted where they are: with a line's server, the server's runs and this station's
// runs that still wait in its own file to be forwarded there, each run once; where the server
// can't be reached, the station's own file, which holds this station's runs only, and the decision
// says so; a SQLite location, that file. The decision's words and the refusal of a limit with
// results that go nowhere are written here, once for both programs.
#pragma once

#include "results/resultslocation.h"

#include <QList>
#include <QString>
#include <QStringList>

struct RetestDecision
{
    struct Unit
    {
        QString name;
        qint64 failures = 0;
        bool sortedOut = false; // not to be tested again

        // "Prüfling 4711 hat 3 Fehlversuche: bitte aussortieren"
        QString message() const;
    };
    QList<Unit> units; // in the order asked
    // Empty where the runs were counted where they all are; else that only the station's own file
    // was asked, and why: "Fehlversuche aus der Datei der Station gezählt (nur ihre eigenen
    // Läufe); Server nicht erreichbar: <reason>".
    QString countedLocally;
};

class RetestRule
{
public:
    // Seconds a line's server may take over the count once connected (reaching it takes at most
    // the address's connect_timeout): a server that answers but is held up, a table locked by a
    // migration or by hand, stops no unit for longer than one out of reach; the station's file
    // answers then.
    static constexpr int ServerCountTimeoutS = 5;

    // A unit that failed `maxAttempts` (from 1) counted runs is sorted out; the runs are those
    // kept at `location`.
    RetestRule(const ResultsLocation &location, int maxAttempts);

    // Whether each of `units` may be tested on `plan` again. Raises the results error of a file
    // that can't be opened or read: without its count the rule would be broken unseen.
    RetestDecision decide(const QString &plan, const QStringList &units) const;

    // "Prüfling 4711 hat 1 Fehlversuch: bitte aussortieren", "… hat 3 Fehlversuche: …"
    static QString sortOutMessage(const QString &unit, qint64 failures);

    // Raises the usage error of a limit (`maxAttempts` above 0) with results that go nowhere
    // (`none`): nobody would count the failures.
    static void requireResults(int maxAttempts, const ResultsLocation &location);

private:
    ResultsLocation m_location;
    int m_maxAttempts;
};
