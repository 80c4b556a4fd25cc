#pragma once
// The source panel's list of the system's sources: one row per component,
// disc slot, tuner band and input of the system unit. Its rows, tree,
// drawing and clicks come with the component list itself; until then it
// offers its rows and the check whether an input may be chosen.
#include <vector>

#include "ui/item_pane.h"

class CComponentList : public CItemPane {
public:
    // kind: the input (FunctionIndex); sub: -1 the header of a multi-slot
    // component or the tuner, a slot or band + 1, 0 an input of the system
    // unit.
    struct Row {
        int kind;
        int sub;
    };

    CComponentList(int kind, Wnd* owner, int flags);
    ~CComponentList() override;

    const std::vector<Row>& GetRows() const { return m_rows; }
    // Whether a row of the kind may be chosen now (the dubbing window bars
    // changes while a run goes on).
    virtual BOOL CanChooseRow(int kind);

protected:
    std::vector<Row> m_rows;
};
