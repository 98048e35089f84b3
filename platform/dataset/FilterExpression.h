#pragma once
// The text filter language of the data sets. Parsed once, evaluated per row,
// never pasted into SQL.
//
//   expression := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | "(" expression ")" | comparison
//   comparison := operand op operand | operand IS [NOT] NULL
//   op         := = | <> | != | < | > | <= | >=
//   operand    := field name | [field name] | 'text' | number | Null | True | False
//
// Keywords are case-insensitive. A constant compared with a field takes the
// field's type: 'False' and False both mean false for a Boolean field, '12'
// is 12 for a number field, '2010-05-12' a date for a date field.
// Null rules: a comparison with a null field value is false, except
// "F = Null" (true exactly when F is null); "F <> Null" is true exactly when
// F is not null; any other comparison with the Null constant is false.
// NOT inverts the result (two-valued logic). Texts compare exactly, or
// without regard to case with foCaseInsensitive; < and > order texts in
// Swedish order.

#include "platform/dataset/DataSet.h"

#include <memory>

namespace platform::ds {

class FilterExpression {
public:
    // Parses the text against the data set's fields. Raises EDatabaseError for
    // a syntax error or an unknown field, EConvertError for a constant that
    // does not fit its field.
    static std::shared_ptr<FilterExpression> Parse(const QString &text, const DataSet &ds,
                                                   FilterOptions options = 0);
    // True when the data set's row in hand passes.
    bool Evaluate(const DataSet &ds) const;
    // Field names the expression reads.
    QStringList FieldNames() const;

    struct Node;
    ~FilterExpression();
    FilterExpression();

private:
    std::unique_ptr<Node> root_;
    QStringList fields_;
};

} // namespace platform::ds
