#pragma once

#include <QList>

// Commands waiting for the road, one per output: a later command for an
// output replaces the one still waiting and keeps its place in the queue, so
// the module gets at most one request per output however fast they come.
struct TBridgeCmd {
    int No = 0; // output number, from 1
    bool On = false;
    friend bool operator==(const TBridgeCmd&, const TBridgeCmd&) = default;
};

class TBridgeCmdQueue {
public:
    void Put(const TBridgeCmd& C);
    bool IsEmpty() const { return Cmds.isEmpty(); }
    qsizetype Size() const { return Cmds.size(); }
    const TBridgeCmd& Front() const { return Cmds.front(); }
    void PopFront() { Cmds.removeFirst(); }
    void Clear() { Cmds.clear(); }

private:
    QList<TBridgeCmd> Cmds;
};
