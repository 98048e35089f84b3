#pragma once
// The operations of one kind on a report page.

#include "platform/report/ReportDocument.h"

inline QList<platform::report::PageOp> opsOf(const platform::report::ReportPage &page, platform::report::OpCode code)
{
    QList<platform::report::PageOp> out;
    for (const platform::report::PageOp &op : page.ops)
        if (op.code == code)
            out << op;
    return out;
}
