#pragma once
// The table of former index definitions (table, index name, field list).

#include <span>

struct TIndexDef {
    const char *TableName;
    const char *IndexName;
    const char *Fields;
};

const std::span<const TIndexDef> IndexDefs();
