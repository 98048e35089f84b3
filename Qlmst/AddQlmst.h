#pragma once
// "Ny quelmirastat": the name of a new type ration and, optionally, the
// ration whose settings and columns it copies. The copy list offers the
// rations that have a feed-ration alternative (archived rations have none)
// and keeps its choice when it is filled again. OK refuses a name that
// another ration already has, letter case counting (NewRationDlg.h).

#include "Qlmst/NewRationDlg.h"

namespace qlmst {

class TAddQlmstDlg : public TNewRationDlg {
    Q_OBJECT
public:
    TAddQlmstDlg(TSqlConnection *herd, QWidget *parent = nullptr);

    // Fills the copy list (done whenever the list gets the focus, and at once).
    void FillCopyList() override;
};

} // namespace qlmst
