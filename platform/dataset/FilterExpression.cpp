/*
 * Turns the text of a filter condition into a tree of nodes once, then evaluates that tree against
 * the current record as often as needed. A lexer cuts the text into tokens, a recursive-descent
 * parser builds the nodes while resolving names to fields and converting constants to the types of
 * those fields, and a recursive evaluation walks the result. The nodes hold pointers to the fields
 * of the data set given at parse time, so that data set and its fields must outlive the
 * expression. Syntax errors and unknown fields therefore surface as EDatabaseError while parsing,
 * not row by row.
 */
#include "platform/dataset/FilterExpression.h"

#include "platform/core/Exceptions.h"
#include "platform/dataset/Collation.h"

namespace platform::ds {

namespace {

enum class Tok { End, Ident, Text, Number, LParen, RParen, Op };

struct Token {
    Tok kind = Tok::End;
    QString text;
    int pos = 0;
};

// Hands out one token per call of next() and gives End again on every call past the end. It keeps
// a reference to the text, which must stay alive until parsing is finished.
class Lexer {
public:
    explicit Lexer(const QString &s) : s_(s) {}

    Token next()
    {
        while (i_ < s_.size() && s_.at(i_).isSpace())
            ++i_;
        Token t;
        t.pos = i_;
        if (i_ >= s_.size())
            return t;
        const QChar c = s_.at(i_);
        if (c == QLatin1Char('(')) {
            ++i_;
            t.kind = Tok::LParen;
        } else if (c == QLatin1Char(')')) {
            ++i_;
            t.kind = Tok::RParen;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            t.kind = Tok::Text;
            ++i_;
            for (;;) {
                if (i_ >= s_.size())
                    fail(QStringLiteral("Unterminated string constant"));
                // A doubled quote stands for one quote inside the text: 'it''s' yields it's. The
                // closing quote must be the same kind as the opening one, so the other kind can
                // appear inside undoubled.
                if (s_.at(i_) == c) {
                    if (i_ + 1 < s_.size() && s_.at(i_ + 1) == c) {
                        t.text += c;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                t.text += s_.at(i_++);
            }
        } else if (c == QLatin1Char('[')) {
            // Brackets allow field names with blanks or other characters that a bare name cannot
            // hold; the name runs to the first closing bracket.
            const int end = s_.indexOf(QLatin1Char(']'), i_);
            if (end < 0)
                fail(QStringLiteral("Missing ]"));
            t.kind = Tok::Ident;
            t.text = s_.mid(i_ + 1, end - i_ - 1);
            i_ = end + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i_ + 1 < s_.size() && s_.at(i_ + 1).isDigit())) {
            t.kind = Tok::Number;
            while (i_ < s_.size() && (s_.at(i_).isDigit() || s_.at(i_) == QLatin1Char('.')))
                t.text += s_.at(i_++);
            if (i_ < s_.size() && (s_.at(i_) == QLatin1Char('e') || s_.at(i_) == QLatin1Char('E'))) {
                // Looks ahead with j and moves i_ only once a digit is found after the E and its
                // optional sign. In 2E-3 the whole text is the number, while in 2E the number is 2
                // and E is left to start the next token.
                int j = i_ + 1;
                if (j < s_.size() && (s_.at(j) == QLatin1Char('+') || s_.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < s_.size() && s_.at(j).isDigit()) {
                    t.text += s_.mid(i_, j - i_);
                    i_ = j;
                    while (i_ < s_.size() && s_.at(i_).isDigit())
                        t.text += s_.at(i_++);
                }
            }
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            t.kind = Tok::Ident;
            while (i_ < s_.size()
                   && (s_.at(i_).isLetterOrNumber() || s_.at(i_) == QLatin1Char('_') || s_.at(i_) == QLatin1Char('.')))
                t.text += s_.at(i_++);
        } else {
            t.kind = Tok::Op;
            const QString two = s_.mid(i_, 2);
            if (two == QLatin1String("<>") || two == QLatin1String("!=") || two == QLatin1String("<=")
                || two == QLatin1String(">=")) {
                // Both spellings of "not equal" leave here as <>, so the evaluation needs to know
                // only that one.
                t.text = two == QLatin1String("!=") ? QStringLiteral("<>") : two;
                i_ += 2;
            } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')
                       || c == QLatin1Char('-') || c == QLatin1Char('+')) {
                // A sign is a token of its own and not part of the number; operand() joins the
                // two.
                t.text = c;
                ++i_;
            } else {
                fail(QStringLiteral("Invalid character '%1'").arg(c));
            }
        }
        return t;
    }

    // Does not return, which lets callers use it in branches that produce no token or value.
    [[noreturn]] void fail(const QString &what) const
    {
        throw EDatabaseError(QStringLiteral("Filter expression incorrectly formatted: %1").arg(what));
    }

private:
    const QString &s_;
    int i_ = 0;
};

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

bool keyword(const Token &t, const char *word)
{
    return t.kind == Tok::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

// One node of the condition tree. And and Or use both a and b, Not uses only a, Compare uses left,
// op and right, IsNull uses left and negate, and Constant uses constant. A node owns its children
// but only borrows the fields its operands point to.
struct FilterExpression::Node {
    enum Kind { And, Or, Not, Compare, IsNull, Constant } kind = Constant;
    std::unique_ptr<Node> a, b;
    // comparison
    struct Operand {
        Field *field = nullptr;
        QVariant value;        // constant, already in the type of the compared field
        bool nullConst = false;
    } left, right;
    QString op;
    bool negate = false;       // IS NOT NULL
    bool constant = false;
    bool ci = false;
};

FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;

namespace {

// Each grammar method starts with tok_ on the first token of its part and leaves it on the first
// token after that part. Precedence comes from the nesting of the calls: expression() handles OR,
// term() AND, factor() NOT and parentheses. So A=1 OR B=2 AND C=3 groups as A=1 OR (B=2 AND C=3).
class Parser {
public:
    Parser(const QString &text, const DataSet &ds, FilterOptions options)
        : lex_(text), ds_(ds), ci_(options & foCaseInsensitive)
    {
        tok_ = lex_.next();
    }

    using Node = FilterExpression::Node;

    std::unique_ptr<Node> parse()
    {
        auto n = expression();
        // Without this check, text after a complete condition, such as a surplus closing
        // parenthesis, would be ignored silently.
        if (tok_.kind != Tok::End)
            lex_.fail(QStringLiteral("unexpected '%1'").arg(tok_.text));
        return n;
    }

    QStringList fields;

private:
    void advance() { tok_ = lex_.next(); }

    std::unique_ptr<Node> expression()
    {
        auto left = term();
        while (keyword(tok_, "OR")) {
            advance();
            auto n = std::make_unique<Node>();
            n->kind = Node::Or;
            n->a = std::move(left);
            n->b = term();
            // The tree built so far becomes the left child, so a chain groups from the left and is
            // evaluated in the order written.
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> term()
    {
        auto left = factor();
        while (keyword(tok_, "AND")) {
            advance();
            auto n = std::make_unique<Node>();
            n->kind = Node::And;
            n->a = std::move(left);
            n->b = factor();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> factor()
    {
        if (keyword(tok_, "NOT")) {
            advance();
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            // Recursing into factor() makes NOT bind tighter than AND: NOT A=1 AND B=2 negates
            // only A=1. It also allows NOT to be repeated.
            n->a = factor();
            return n;
        }
        if (tok_.kind == Tok::LParen) {
            advance();
            // Parentheses group whole conditions, not operands, so (A=1) is accepted but (Amount)
            // = 1 is not when Amount is a number field.
            auto n = expression();
            if (tok_.kind != Tok::RParen)
                lex_.fail(QStringLiteral("missing )"));
            advance();
            return n;
        }
        return comparison();
    }

    Node::Operand operand()
    {
        Node::Operand o;
        if (tok_.kind == Tok::Op && (tok_.text == QLatin1String("-") || tok_.text == QLatin1String("+"))) {
            const bool minus = tok_.text == QLatin1String("-");
            advance();
            if (tok_.kind != Tok::Number)
                lex_.fail(QStringLiteral("number expected"));
            const QVariant n = number(tok_.text);
            // An integer is negated as an integer, as going through double would lose digits
            // beyond 2^53.
            if (n.metaType().id() == QMetaType::LongLong)
                o.value = QVariant::fromValue<qlonglong>(minus ? -n.toLongLong() : n.toLongLong());
            else
                o.value = minus ? -n.toDouble() : n.toDouble();
            advance();
            return o;
        }
        switch (tok_.kind) {
        case Tok::Text:
            o.value = tok_.text;
            break;
        case Tok::Number:
            o.value = number(tok_.text);
            break;
        case Tok::Ident:
            if (keyword(tok_, "NULL"))
                o.nullConst = true;
            else if (keyword(tok_, "TRUE"))
                o.value = true;
            else if (keyword(tok_, "FALSE"))
                o.value = false;
            else {
                o.field = ds_.FindField(tok_.text);
                if (!o.field)
                    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(tok_.text));
                // Collects the names for FieldNames(), each once and as the field itself spells
                // it, not as the filter text does.
                if (!fields.contains(o.field->FieldName()))
                    fields << o.field->FieldName();
            }
            break;
        default:
            lex_.fail(QStringLiteral("operand expected"));
        }
        advance();
        return o;
    }

    static QVariant number(const QString &s)
    {
        bool ok = false;
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('E'))) {
            // Digits too large for 64 bits, such as 9223372036854775808, fail here and fall
            // through to the conversion to double.
            const qlonglong n = s.toLongLong(&ok);
            if (ok)
                return QVariant::fromValue<qlonglong>(n);
        }
        return s.toDouble();
    }

    // a constant takes the type of the field it is compared with
    static void bind(Node::Operand &constant, const Field *field)
    {
        // Fields and the Null constant stay as they are, and two constants compared with each
        // other have no field to take a type from.
        if (constant.field || constant.nullConst || !field)
            return;
        try {
            constant.value = ConvertToFieldType(constant.value, field->DataType(), 0);
        } catch (const EConvertError &) {
            // The failed conversion has not assigned anything, so the message still shows the
            // constant as it was written.
            throw EDatabaseError(QStringLiteral("Type mismatch in expression: '%1' for field '%2'")
                                     .arg(constant.value.toString(), field->FieldName()));
        }
        // A constant can become null by conversion, as empty text does for a non-text field.
        // Marking it here makes the comparison behave like one with Null.
        if (isNull(constant.value))
            constant.nullConst = true;
    }

    std::unique_ptr<Node> comparison()
    {
        auto n = std::make_unique<Node>();
        n->ci = ci_;
        n->left = operand();
        if (keyword(tok_, "IS")) {
            advance();
            n->kind = Node::IsNull;
            if (keyword(tok_, "NOT")) {
                n->negate = true;
                advance();
            }
            if (!keyword(tok_, "NULL"))
                lex_.fail(QStringLiteral("NULL expected"));
            advance();
            return n;
        }
        // A sign cannot compare, so Amount - 5 ends here with an error instead of being taken for
        // an operator.
        if (tok_.kind != Tok::Op || tok_.text == QLatin1String("-") || tok_.text == QLatin1String("+")) {
            // a Boolean field alone, or True/False alone
            if (n->left.field && n->left.field->DataType() == FieldType::Boolean) {
                n->kind = Node::Compare;
                n->op = QStringLiteral("=");
                // Rewrites the field alone as field = True, so a null Boolean counts as not true.
                n->right.value = true;
                return n;
            }
            if (!n->left.field && n->left.value.metaType().id() == QMetaType::Bool) {
                n->kind = Node::Constant;
                n->constant = n->left.value.toBool();
                return n;
            }
            lex_.fail(QStringLiteral("comparison expected"));
        }
        n->op = tok_.text;
        advance();
        n->right = operand();
        n->kind = Node::Compare;
        // Either side may be the constant: in 5 < Amount the left one is converted, in Amount > 5
        // the right one. The call for a side that is a field does nothing.
        bind(n->left, n->right.field);
        bind(n->right, n->left.field);
        return n;
    }

    Lexer lex_;
    const DataSet &ds_;
    bool ci_;
    Token tok_;
};

QVariant operandValue(const FilterExpression::Node::Operand &o)
{
    if (o.field)
        return o.field->Value();
    return o.value;
}

// Picks the type both values are compared in. The left field decides before the right one; without
// fields, two numbers compare as Float, so 1 and 1.0 can meet, and a Boolean on the left gives
// Boolean.
FieldType operandType(const FilterExpression::Node::Operand &a, const FilterExpression::Node::Operand &b)
{
    if (a.field)
        return a.field->DataType();
    if (b.field)
        return b.field->DataType();
    const auto isNum = [](const QVariant &v) {
        const int t = v.metaType().id();
        return t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int;
    };
    if (isNum(a.value) && isNum(b.value))
        return FieldType::Float;
    if (a.value.metaType().id() == QMetaType::Bool)
        return FieldType::Boolean;
    return FieldType::String;
}

// Logic has two values, not the three of SQL: a comparison with a null value is plainly false. NOT
// (Amount > 5) is therefore true for a row whose Amount is null. And and Or stop as soon as the
// left side decides.
bool evaluate(const FilterExpression::Node &n)
{
    using Node = FilterExpression::Node;
    switch (n.kind) {
    case Node::And:
        return evaluate(*n.a) && evaluate(*n.b);
    case Node::Or:
        return evaluate(*n.a) || evaluate(*n.b);
    case Node::Not:
        return !evaluate(*n.a);
    case Node::Constant:
        return n.constant;
    case Node::IsNull: {
        const bool null = n.left.nullConst || isNull(operandValue(n.left));
        return n.negate ? !null : null;
    }
    case Node::Compare:
        break;
    }
    // Null constant: "= Null" is true for a null value, "<> Null" for a value
    if (n.left.nullConst || n.right.nullConst) {
        const auto &other = n.left.nullConst ? n.right : n.left;
        const bool otherNull = other.nullConst || isNull(operandValue(other));
        if (n.op == QLatin1String("="))
            return otherNull;
        if (n.op == QLatin1String("<>"))
            return !otherNull;
        return false;
    }
    const FieldType type = operandType(n.left, n.right);
    QVariant l = operandValue(n.left), r = operandValue(n.right);
    // Comes after the branch for the Null constant, so a null field passes neither = 5 nor <> 5.
    if (isNull(l) || isNull(r))
        return false;
    // Constants were converted while parsing, but the value of a second field changes with the row
    // and is converted each time. A value that does not fit raises EConvertError here, during
    // evaluation.
    if (n.left.field && n.right.field && n.right.field->DataType() != type)
        r = ConvertToFieldType(r, type, 0);
    int c;
    if (IsTextType(type) || type == FieldType::Unknown) {
        const QString ls = l.toString(), rs = r.toString();
        // Equality compares the characters directly; only the ordering operators go through
        // CompareText, so a change to the collation leaves = and <> alone.
        if (n.op == QLatin1String("=") || n.op == QLatin1String("<>")) {
            const bool eq = ls.compare(rs, n.ci ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
            return n.op == QLatin1String("=") ? eq : !eq;
        }
        c = detail::CompareText(ls, rs, n.ci);
    } else {
        c = CompareFieldValues(l, r, type, false);
    }
    if (n.op == QLatin1String("="))
        return c == 0;
    if (n.op == QLatin1String("<>"))
        return c != 0;
    if (n.op == QLatin1String("<"))
        return c < 0;
    if (n.op == QLatin1String(">"))
        return c > 0;
    if (n.op == QLatin1String("<="))
        return c <= 0;
    // The lexer admits six comparison operators, so only >= is left here.
    return c >= 0;
}

} // namespace

// Raises EDatabaseError for text it cannot parse, blank text included, since an operand is
// required.
std::shared_ptr<FilterExpression> FilterExpression::Parse(const QString &text, const DataSet &ds,
                                                          FilterOptions options)
{
    Parser p(text, ds, options);
    auto expr = std::make_shared<FilterExpression>();
    expr->root_ = p.parse();
    // The parser gathers the names while it parses, so they can be copied only after parse() has
    // returned.
    expr->fields_ = p.fields;
    return expr;
}

// The argument is not used: values come through the fields bound at parse time, so their data set
// must have the row to test in hand. An expression that was never parsed accepts every row.
bool FilterExpression::Evaluate(const DataSet &) const { return root_ ? evaluate(*root_) : true; }

QStringList FilterExpression::FieldNames() const { return fields_; }

} // namespace platform::ds
