/*
 * Sets up the shared new-ration dialog for one ration kind: names and controls first, then the
 * copy list, so that it opens already filled.
 */
#include "Qlmst/AddQlmst.h"

#include "Qlmst/QlmstEditCore.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

TAddQlmstDlg::TAddQlmstDlg(TSqlConnection *herd, QWidget *parent) : TNewRationDlg(herd, QlmstRationKind(), parent)
{
    setObjectName(u"AddQlmstDlg"_s);
    setWindowTitle(u"Ny quelmirastat"_s);
    BuildNameAndCopy(new QVBoxLayout(this), u"cboQlmst"_s);
    FillCopyList();
}

void TAddQlmstDlg::FillCopyList() { TNewRationDlg::FillCopyList({}, {}, true); }

} // namespace qlmst
