#include "platform/dataset/DataSet.h"

#include <atomic>

#include "platform/core/Exceptions.h"
#include "platform/dataset/Collation.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/FilterExpression.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::ds {

using detail::Row;
using detail::RowStore;

// ---------------------------------------------------------------------------
// Row store

quint64 RowStore::nextSerial()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

int RowStore::fieldIndex(const QString &name) const
{
    // fields are only ever appended: the index by upper-cased name is brought
    // up to date with the new ones (the first of equal names wins)
    if (indexedFields == fields.size()) {
        const auto it = fieldAsAsked.constFind(name);
        if (it != fieldAsAsked.constEnd())
            return *it;
    }
    for (; indexedFields < fields.size(); ++indexedFields) {
        const QString key = fields.at(indexedFields).name.toUpper();
        if (!fieldByUpperName.contains(key))
            fieldByUpperName.insert(key, int(indexedFields));
        fieldAsAsked.clear();   // a name not found before may name a new field
    }
    const int i = fieldByUpperName.value(name.toUpper(), -1);
    if (fieldAsAsked.size() < 1024)
        fieldAsAsked.insert(name, i);
    return i;
}

Row *RowStore::addRow(std::unique_ptr<Row> row)
{
    if (row->id == 0)
        row->id = nextId++;
    if (row->order == 0) {
        row->order = nextOrder;
        nextOrder += 1024;
    }
    Row *p = row.get();
    byId.insert(p->id, p);
    rows.push_back(std::move(row));
    ++version;
    uniqueDirty = true;
    return p;
}

void RowStore::removeRow(Row *row)
{
    byId.remove(row->id);
    for (auto it = rows.end(); it != rows.begin();) {
        --it;
        if (it->get() == row) {
            rows.erase(it);
            break;
        }
    }
    ++version;
    uniqueDirty = true;
}

void RowStore::clear()
{
    rows.clear();
    byId.clear();
    ++version;
    uniqueDirty = true;
}

void RowStore::renumberOrders()
{
    std::vector<Row *> sorted;
    sorted.reserve(rows.size());
    for (auto &r : rows)
        sorted.push_back(r.get());
    std::sort(sorted.begin(), sorted.end(), [](Row *a, Row *b) { return a->order < b->order; });
    qint64 o = 1024;
    for (Row *r : sorted) {
        r->order = o;
        o += 1024;
    }
    nextOrder = o;
}

// ---------------------------------------------------------------------------
// helpers

QStringList SplitFieldNames(const QString &list)
{
    QStringList out;
    for (const QString &item : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            out << words.first();
    }
    return out;
}

int CompareFieldValues(const QVariant &a, const QVariant &b, FieldType type, bool ci)
{
    const bool na = !a.isValid() || a.isNull(), nb = !b.isValid() || b.isNull();
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (IsTextType(type) || type == FieldType::Unknown) {
        const QString sa = a.toString(), sb = b.toString();
        return detail::CompareText(sa, sb, ci);
    }
    if (IsIntegerType(type)) {
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (type == FieldType::Boolean) {
        const int x = a.toBool(), y = b.toBool();
        return x - y;
    }
    if (type == FieldType::Date) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (type == FieldType::DateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (type == FieldType::Time) {
        const QTime x = a.toTime(), y = b.toTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

namespace {

bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

QString uniqueKeyPart(const QVariant &v, FieldType type, bool ci)
{
    if (isNullValue(v))
        return QStringLiteral("\x01");
    if (IsTextType(type))
        return ci ? v.toString().toCaseFolded() : v.toString();
    if (IsIntegerType(type) || type == FieldType::Boolean)
        return QString::number(v.toLongLong());
    if (IsFloatType(type))
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

} // namespace

// ---------------------------------------------------------------------------
// Master link

class DataSet::MasterLink : public DataLink {
public:
    explicit MasterLink(DataSet *detail) : detail_(detail) {}

protected:
    void ActiveChanged() override { changed(); }
    void DataSetChanged() override { changed(); }
    void DataSetScrolled(int) override { changed(); }
    // The detail's pending edit is posted while the master is still on its
    // row: a refusal keeps master and detail together on the same row.
    void ScrollComing() override
    {
        if (detail_->Active())
            detail_->CheckBrowseMode();
    }
    void RecordChanged(Field *field) override
    {
        if (field && !SplitFieldNames(detail_->masterFields_).contains(field->FieldName(), Qt::CaseInsensitive))
            return;
        changed();
    }

private:
    void changed()
    {
        if (detail_->Active())
            detail_->masterChanged();
    }
    DataSet *detail_;
};

// ---------------------------------------------------------------------------
// construction

DataSet::DataSet() = default;

DataSet::~DataSet()
{
    if (store_)
        store_->cursors.removeAll(this);
    masterLink_.reset();
    // controls let go of the fields before they go
    const QList<DataSource *> sources = sources_;
    for (DataSource *src : sources)
        src->SetDataSet(nullptr);
    qDeleteAll(fields_);
}

void DataSet::databaseError(const QString &text) const
{
    throw EDatabaseError(Name.isEmpty() ? text : Name + QStringLiteral(": ") + text);
}

void DataSet::requiredFieldError(const Field &field) const
{
    const QString text = QStringLiteral("Field '%1' must have a value").arg(field.DisplayName());
    throw ERequiredField(Name.isEmpty() ? text : Name + QStringLiteral(": ") + text);
}

void DataSet::checkActive() const
{
    if (state_ == DataSetState::Inactive)
        databaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// ---------------------------------------------------------------------------
// fields

Field &DataSet::AddField(const QString &name, FieldType type, int size, bool required)
{
    if (Active())
        databaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (FindField(name))
        databaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    auto *f = new Field(this, name, type, size, FieldKind::Data);
    f->required_ = required;
    fields_.append(f);
    fieldsByName_.insert(name.toUpper(), f);
    fieldsChanged();
    return *f;
}

Field &DataSet::AddCalculatedField(const QString &name, FieldType type, int size)
{
    if (FindField(name))
        databaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    auto *f = new Field(this, name, type, size, FieldKind::Calculated);
    f->slot_ = calcCount_++;
    fields_.append(f);
    fieldsByName_.insert(name.toUpper(), f);
    fieldsChanged();
    ++calcGen_;
    return *f;
}

Field &DataSet::AddLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                               DataSet &lookupDataSet, const QString &lookupKeyFields,
                               const QString &lookupResultField)
{
    Field &f = AddCalculatedField(name, type, size);
    f.kind_ = FieldKind::Lookup;
    f.keyFields_ = keyFields;
    f.lookupDataSet_ = &lookupDataSet;
    f.lookupKeyFields_ = lookupKeyFields;
    f.lookupResultField_ = lookupResultField;
    return f;
}

Field &DataSet::AddAggregateField(const QString &name, const QString &expression)
{
    if (FindField(name))
        databaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    static const QRegularExpression re(QStringLiteral("^\\s*(SUM|COUNT|MIN|MAX|AVG)\\s*\\(\\s*(\\*|[^)\\s]+)\\s*\\)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    if (!re.match(expression).hasMatch())
        databaseError(QStringLiteral("Invalid aggregate expression '%1'").arg(expression));
    const bool count = expression.trimmed().startsWith(QLatin1String("COUNT"), Qt::CaseInsensitive);
    auto *f = new Field(this, name, count ? FieldType::Integer : FieldType::Float, 0, FieldKind::Aggregate);
    f->expression_ = expression;
    fields_.append(f);
    fieldsByName_.insert(name.toUpper(), f);
    fieldsChanged();
    return *f;
}

void DataSet::ClearFieldDefinitions()
{
    if (Active())
        databaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    qDeleteAll(fields_);
    fields_.clear();
    fieldsByName_.clear();
    fieldsChanged();
    calcCount_ = 0;
    keySpec_.clear();
    filterExpr_.reset();
}

Field *DataSet::FindField(const QString &name) const
{
    // Names are case-insensitive; a name is mostly asked for as it was asked
    // before, so that spelling is remembered and spares the upper-casing.
    if (Field *f = fieldsAsAsked_.value(name))
        return f;
    Field *f = fieldsByName_.value(name.toUpper());
    if (f)
        fieldsAsAsked_.insert(name, f);
    return f;
}

Field &DataSet::FieldByName(const QString &name) const
{
    Field *f = FindField(name);
    if (!f)
        databaseError(QStringLiteral("Field '%1' not found").arg(name));
    return *f;
}

QStringList DataSet::FieldNames() const
{
    QStringList out;
    for (Field *f : fields_)
        out << f->FieldName();
    return out;
}

QVariant DataSet::FieldValues(const QString &names) const
{
    const QStringList list = SplitFieldNames(names);
    if (list.size() == 1)
        return FieldByName(list.first()).Value();
    QVariantList out;
    for (const QString &n : list)
        out << FieldByName(n).Value();
    return out;
}

void DataSet::SetFieldValues(const QString &names, const QVariant &values)
{
    const QStringList list = SplitFieldNames(names);
    if (list.size() == 1) {
        FieldByName(list.first()).SetValue(values);
        return;
    }
    const QVariantList vals = values.toList();
    for (int i = 0; i < list.size(); ++i)
        FieldByName(list.at(i)).SetValue(vals.value(i));
}

void DataSet::createFieldsFromStore()
{
    // data fields in store order, then the others in declaration order
    QList<Field *> data, others;
    for (const detail::StoreField &sf : store_->fields) {
        Field *f = FindField(sf.name);
        if (!f || f->kind_ != FieldKind::Data) {
            if (f)
                databaseError(QStringLiteral("Duplicate field name '%1'").arg(sf.name));
            f = new Field(this, sf.name, sf.type, sf.size, FieldKind::Data);
            f->required_ = sf.required;
            fieldsByName_.insert(sf.name.toUpper(), f);
            fieldsChanged();
        }
        data << f;
    }
    for (Field *f : fields_) {
        if (f->kind_ != FieldKind::Data)
            others << f;
        else if (!data.contains(f))
            data << f;   // declared but not in the store: reported by bindFieldsToStore
    }
    fields_ = data + others;
}

void DataSet::bindFieldsToStore()
{
    for (Field *f : fields_) {
        if (f->kind_ != FieldKind::Data)
            continue;
        const int i = store_->fieldIndex(f->name_);
        if (i < 0)
            databaseError(QStringLiteral("Field '%1' not found").arg(f->name_));
        f->slot_ = i;
        f->type_ = store_->fields.at(i).type;
        f->size_ = store_->fields.at(i).size;
    }
}

// ---------------------------------------------------------------------------
// open and close

void DataSet::doOpen()
{
    if (!store_)
        store_ = std::make_shared<RowStore>();
    if (store_->fields.isEmpty()) {
        for (Field *f : fields_)
            if (f->kind_ == FieldKind::Data)
                store_->fields.append({f->name_, f->type_, f->size_, f->required_});
    }
}

void DataSet::doClose() {}

void DataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    doOpen();
    createFieldsFromStore();
    bindFieldsToStore();
    fieldsBound();
    if (!store_->cursors.contains(this))
        store_->cursors.append(this);
    keySpec_.clear();
    if (!indexName_.isEmpty()) {
        const IndexDef *def = FindIndexDef(indexName_);
        if (!def) {
            store_->cursors.removeAll(this);
            databaseError(QStringLiteral("Index '%1' not found").arg(indexName_));
        }
        keySpec_ = indexDefSpec(*def);
    } else if (!indexFieldNames_.isEmpty()) {
        keySpec_ = parseKeySpec(indexFieldNames_);
    }
    filterExpr_.reset();
    if (filtered_ && !filterText_.trimmed().isEmpty())
        filterExpr_ = FilterExpression::Parse(filterText_, *this, filterOptions_);
    masterValues_.clear();
    masterValid_ = readMasterValues(masterValues_);
    state_ = DataSetState::Browse;
    modified_ = false;
    openCursor(false);
    dataEvent(DataEvent::UpdateState);
    if (AfterOpen)
        AfterOpen(*this);
    if (!IsEmpty() && AfterScroll)
        AfterScroll(*this);
}

void DataSet::openCursor(bool)
{
    ++calcGen_;
    viewDirty_ = true;
    cursorRow_ = nullptr;
    rebuildView();
    cur_ = view_.isEmpty() ? -1 : 0;
    cursorRow_ = cur_ >= 0 ? view_.at(cur_) : nullptr;
    bof_ = true;
    eof_ = view_.isEmpty();
}

void DataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    editRow_.reset();
    editTarget_ = nullptr;
    insertPos_ = -1;
    doClose();
    if (store_)
        store_->cursors.removeAll(this);
    view_.clear();
    viewDirty_ = true;
    cursorRow_ = nullptr;
    cur_ = -1;
    bof_ = eof_ = true;
    state_ = DataSetState::Inactive;
    dataEvent(DataEvent::UpdateState);
    if (AfterClose)
        AfterClose(*this);
}

// ---------------------------------------------------------------------------
// field values

Row *DataSet::currentRow() const
{
    ensureView();
    return cursorRow_;
}

Row *DataSet::activeRow() const
{
    if (ctxRow_)
        return const_cast<Row *>(ctxRow_);
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return editRow_.get();
    return currentRow();
}

QVariant DataSet::rowValue(const Row *row, const Field *f) const
{
    if (!row)
        return QVariant();
    if (f->kind_ == FieldKind::Data)
        return row->values.value(f->slot_);
    if (f->kind_ == FieldKind::Aggregate)
        return aggregateValue(*f);
    Row *r = const_cast<Row *>(row);
    if (r != editRow_.get()) {
        const bool fresh = r->calcOwner == this && r->calcGen == calcGen_;
        const bool cached = r->calcOwner == this;
        if (!fresh && !(cached && !AutoCalcFields) && !(ctxCalcWritable_ && ctxRow_ == r))
            computeCalcFields(r);
    }
    return r->calc.value(f->slot_);
}

void DataSet::computeCalcFields(Row *row) const
{
    if (!row || calcCount_ == 0)
        return;
    auto *self = const_cast<DataSet *>(this);
    const Row *savedCtx = ctxRow_;
    const bool savedWritable = ctxCalcWritable_;
    const DataSetState savedState = state_;
    row->calc = QVector<QVariant>(calcCount_);
    row->calcOwner = this;
    row->calcGen = calcGen_;
    ctxRow_ = row;
    ctxCalcWritable_ = true;
    self->state_ = DataSetState::CalcFields;
    try {
        for (Field *f : fields_) {
            if (f->kind_ != FieldKind::Lookup || !f->lookupDataSet_ || !f->lookupDataSet_->Active())
                continue;
            QVariantList keys;
            for (const QString &k : SplitFieldNames(f->keyFields_))
                keys << FieldByName(k).Value();
            bool anyNull = keys.isEmpty();
            for (const QVariant &k : keys)
                anyNull = anyNull || isNullValue(k);
            if (anyNull)
                continue;
            const QVariant key = keys.size() == 1 ? keys.first() : QVariant(keys);
            row->calc[f->slot_] = ConvertToFieldType(
                f->lookupDataSet_->Lookup(f->lookupKeyFields_, key, f->lookupResultField_), f->type_, f->size_);
        }
        if (OnCalcFields)
            OnCalcFields(*self);
    } catch (...) {
        ctxRow_ = savedCtx;
        ctxCalcWritable_ = savedWritable;
        self->state_ = savedState;
        throw;
    }
    ctxRow_ = savedCtx;
    ctxCalcWritable_ = savedWritable;
    self->state_ = savedState;
}

QVariant DataSet::fieldValue(const Field &f) const
{
    if (f.kind_ == FieldKind::Aggregate)
        return aggregateValue(f);
    if (state_ == DataSetState::Inactive)
        return QVariant();
    return rowValue(activeRow(), &f);
}

QVariant DataSet::aggregateValue(const Field &f) const
{
    if (!Active())
        return QVariant();
    static const QRegularExpression re(QStringLiteral("^\\s*(\\w+)\\s*\\(\\s*(\\*|[^)\\s]+)\\s*\\)"));
    const auto m = re.match(f.expression_);
    const QString fn = m.captured(1).toUpper();
    const QString arg = m.captured(2);
    const Field *src = arg == QLatin1String("*") ? nullptr : &FieldByName(arg);
    qlonglong count = 0;
    double sum = 0;
    QVariant best;
    for (const Row *r : view()) {
        if (!src) {
            ++count;
            continue;
        }
        const QVariant v = rowValue(r, src);
        if (isNullValue(v))
            continue;
        ++count;
        if (fn == QLatin1String("SUM") || fn == QLatin1String("AVG"))
            sum += v.toDouble();
        else if (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) {
            const int c = isNullValue(best) ? 0 : CompareFieldValues(v, best, src->type_, false);
            if (isNullValue(best) || (fn == QLatin1String("MIN") ? c < 0 : c > 0))
                best = v;
        }
    }
    if (fn == QLatin1String("COUNT"))
        return QVariant::fromValue<qlonglong>(count);
    if (count == 0)
        return QVariant();
    if (fn == QLatin1String("SUM"))
        return sum;
    if (fn == QLatin1String("AVG"))
        return sum / double(count);
    return best;
}

QVariant &DataSet::slotRef(const Field &f)
{
    Row *r = activeRow();
    QVector<QVariant> &vec = f.kind_ == FieldKind::Data ? r->values : r->calc;
    if (vec.size() <= f.slot_)
        vec.resize(f.slot_ + 1);
    return vec[f.slot_];
}

void DataSet::setFieldValue(Field &f, const QVariant &value)
{
    if (state_ == DataSetState::CalcFields) {
        if (f.kind_ == FieldKind::Data || f.kind_ == FieldKind::Aggregate)
            databaseError(QStringLiteral("Field '%1' cannot be modified").arg(f.DisplayName()));
        slotRef(f) = ConvertToFieldType(value, f.type_, f.size_);
        return;
    }
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        databaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (f.kind_ == FieldKind::Aggregate || f.kind_ == FieldKind::Lookup || f.readOnly_)
        databaseError(QStringLiteral("Field '%1' cannot be modified").arg(f.DisplayName()));
    if (f.kind_ == FieldKind::Calculated) {
        slotRef(f) = ConvertToFieldType(value, f.type_, f.size_);
        dataEvent(DataEvent::FieldChange, &f);
        return;
    }
    QVariant v;
    try {
        // a one-line text takes no line breaks, tabs or broken characters from a paste
        const bool oneLine = IsOneLineText(f.type_, f.size_) && value.metaType().id() == QMetaType::QString;
        v = ConvertToFieldType(oneLine ? QVariant(OneLineText(value.toString())) : value, f.type_, f.size_);
    } catch (const EConvertError &e) {
        // the conversion names the field it was meant for
        throw EConvertError(e.message() + QStringLiteral(" for field '%1'").arg(f.DisplayName()));
    }
    if (!isNullValue(v) && IsNumericType(f.type_)) {
        // without limits of its own a small-integer field takes its type's range
        double lo = f.minValue_, hi = f.maxValue_;
        if (lo == 0 && hi == 0 && f.type_ == FieldType::Smallint) {
            lo = -32768;
            hi = 32767;
        }
        const double d = v.toDouble();
        if ((lo != 0 || hi != 0) && (d < lo || d > hi))
            throw ERangeError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                  .arg(FloatToText(d), f.DisplayName(), FloatToText(lo), FloatToText(hi)));
    }
    QVariant &slot = slotRef(f);
    const QVariant old = slot;
    slot = v;
    if (f.OnValidate) {
        try {
            f.OnValidate(f);
        } catch (...) {
            slotRef(f) = old;
            throw;
        }
    }
    const bool wasModified = modified_;
    modified_ = true;
    if (AutoCalcFields && calcCount_ > 0)
        computeCalcFields(editRow_.get());
    if (f.OnChange && !ctxRow_) {
        // a change refused by its handler is not kept, nor what the handler set before refusing
        EditImage before = SaveEditImage();
        before.values[f.slot_] = old;
        before.modified = wasModified;
        try {
            f.OnChange(f);
        } catch (...) {
            RestoreEditImage(before);
            throw;
        }
    } else if (f.OnChange) {
        f.OnChange(f);
    }
    dataEvent(DataEvent::FieldChange, &f);
}

DataSet::EditImage DataSet::SaveEditImage() const
{
    EditImage image;
    if ((state_ != DataSetState::Edit && state_ != DataSetState::Insert) || !editRow_)
        return image;
    image.record = editSerial_;
    image.values = editRow_->values;
    image.calc = editRow_->calc;
    image.modified = modified_;
    return image;
}

void DataSet::RestoreEditImage(const EditImage &image)
{
    if (!image.record || image.record != editSerial_ || !editRow_
        || (state_ != DataSetState::Edit && state_ != DataSetState::Insert))
        return;
    QList<Field *> changed;
    for (Field *f : std::as_const(fields_))
        if (f->kind_ == FieldKind::Data && editRow_->values.value(f->slot_) != image.values.value(f->slot_))
            changed << f;
    editRow_->values = image.values;
    editRow_->calc = image.calc;
    modified_ = image.modified;
    if (changed.isEmpty())
        return;
    if (AutoCalcFields && calcCount_ > 0)
        computeCalcFields(editRow_.get());
    for (Field *f : std::as_const(changed))
        dataEvent(DataEvent::FieldChange, f);
}

// ---------------------------------------------------------------------------
// order, filter, range, master

DataSet::KeySpec DataSet::parseKeySpec(const QString &keyList) const
{
    KeySpec out;
    for (const QString &item : keyList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        KeyPart p;
        p.field = &FieldByName(words.first());
        for (int i = 1; i < words.size(); ++i) {
            if (words.at(i).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
                p.desc = true;
            else if (words.at(i).compare(QLatin1String("CIS"), Qt::CaseInsensitive) == 0)
                p.ci = true;
        }
        out << p;
    }
    return out;
}

void DataSet::fieldsChanged() const
{
    fieldsAsAsked_.clear();
    indexSpecs_.clear();
}

DataSet::KeySpec DataSet::indexDefSpec(const IndexDef &def) const
{
    // the field pointers stay valid until the fields change (fieldsChanged)
    auto it = indexSpecs_.find(def.Name);
    if (it == indexSpecs_.end() || it->def.Fields != def.Fields || it->def.DescFields != def.DescFields
        || it->def.CaseInsFields != def.CaseInsFields || it->def.Options != def.Options)
        it = indexSpecs_.insert(def.Name, ResolvedIndex{def, buildIndexDefSpec(def)});
    return it->keys;
}

DataSet::KeySpec DataSet::buildIndexDefSpec(const IndexDef &def) const
{
    KeySpec out;
    const QStringList desc = SplitFieldNames(def.DescFields), ci = SplitFieldNames(def.CaseInsFields);
    for (const QString &name : SplitFieldNames(def.Fields)) {
        KeyPart p;
        p.field = &FieldByName(name);
        p.desc = desc.isEmpty() ? (def.Options & ixDescending) != 0 : desc.contains(name, Qt::CaseInsensitive);
        p.ci = ci.isEmpty() ? (def.Options & ixCaseInsensitive) != 0 : ci.contains(name, Qt::CaseInsensitive);
        out << p;
    }
    return out;
}

int DataSet::compareRowKeys(const Row *a, const Row *b) const
{
    for (const KeyPart &p : keySpec_) {
        int c = CompareFieldValues(rowValue(a, p.field), rowValue(b, p.field), p.field->type_, p.ci);
        if (c != 0)
            return p.desc ? -c : c;
    }
    return 0;
}

bool DataSet::rowLess(const Row *a, const Row *b) const
{
    const int c = compareRowKeys(a, b);
    if (c != 0)
        return c < 0;
    return a->order < b->order;
}

bool DataSet::rowInRange(const Row *row) const
{
    if (!rangeActive_)
        return true;
    auto cmp = [&](const QVariantList &vals) {
        for (int i = 0; i < vals.size() && i < keySpec_.size(); ++i) {
            const KeyPart &p = keySpec_.at(i);
            int c = CompareFieldValues(rowValue(row, p.field), vals.at(i), p.field->type_, p.ci);
            if (c != 0)
                return p.desc ? -c : c;
        }
        return 0;
    };
    return cmp(rangeStart_) >= 0 && cmp(rangeEnd_) <= 0;
}

QString DataSet::DetailFields() const
{
    if (!detailFields_.isEmpty())
        return detailFields_;
    return masterFields_;
}

bool DataSet::rowMatchesMaster(const Row *row) const
{
    if (!masterSource_ || !masterValid_)
        return true;
    const QStringList names = SplitFieldNames(DetailFields());
    for (int i = 0; i < names.size(); ++i) {
        const Field *f = FindField(names.at(i));
        if (!f)
            return false;
        const QVariant mv = ConvertToFieldType(masterValues_.value(i), f->type_, f->size_);
        if (CompareFieldValues(rowValue(row, f), mv, f->type_, false) != 0)
            return false;
    }
    return true;
}

bool DataSet::rowVisible(Row *row) const
{
    const unsigned flag = row->status == UpdateStatus::Unmodified ? usUnmodified
                        : row->status == UpdateStatus::Modified  ? usModified
                        : row->status == UpdateStatus::Inserted  ? usInserted
                                                                  : usDeleted;
    if (!(statusFilter_ & flag))
        return false;
    if (!rowMatchesMaster(row) || !rowInRange(row))
        return false;
    if (filtered_ && (filterExpr_ || OnFilterRecord)) {
        const Row *savedCtx = ctxRow_;
        auto *self = const_cast<DataSet *>(this);
        const DataSetState saved = state_;
        ctxRow_ = row;
        self->state_ = DataSetState::Filter;
        bool accept = true;
        try {
            if (filterExpr_)
                accept = filterExpr_->Evaluate(*this);
            if (accept && OnFilterRecord)
                OnFilterRecord(*self, accept);
        } catch (...) {
            ctxRow_ = savedCtx;
            self->state_ = saved;
            throw;
        }
        ctxRow_ = savedCtx;
        self->state_ = saved;
        if (!accept)
            return false;
    }
    return true;
}

void DataSet::rebuildView() const
{
    view_.clear();
    if (!store_) {
        viewDirty_ = false;
        return;
    }
    view_.reserve(int(store_->rows.size()));
    for (auto &r : store_->rows)
        if (rowVisible(r.get()))
            view_.append(r.get());
    if (keySpec_.isEmpty()) {
        std::sort(view_.begin(), view_.end(), [](const Row *a, const Row *b) { return a->order < b->order; });
    } else {
        // sort on precomputed keys: one column per key part
        const int n = view_.size();
        struct Col {
            bool text = false, desc = false;
            std::vector<double> num;
            std::vector<QByteArray> key;
            std::vector<quint64> prefix;   // the key's first 8 bytes, big-endian
            std::vector<char> null;
        };
        std::vector<Col> cols(keySpec_.size());
        for (int k = 0; k < keySpec_.size(); ++k) {
            const KeyPart &p = keySpec_.at(k);
            Col &c = cols[k];
            c.text = IsTextType(p.field->type_) || p.field->type_ == FieldType::Unknown;
            c.desc = p.desc;
            c.null.resize(n);
            if (c.text)
                c.key.resize(n);
            else
                c.num.resize(n);
            if (c.text)
                c.prefix.resize(n);
            const bool cacheable = c.text && p.field->kind_ == FieldKind::Data;
            const size_t k2 = cacheable ? size_t(p.field->slot_) * 2 + (p.ci ? 1 : 0) : 0;
            for (int i = 0; i < n; ++i) {
                Row *r = view_.at(i);
                if (c.text) {
                    if (cacheable && r->sortKeys.size() > k2 && !r->sortKeys[k2].isNull()) {
                        c.key[i] = r->sortKeys[k2];   // kept from an earlier sort; empty: null
                    } else {
                        const QVariant v = rowValue(r, p.field);
                        c.key[i] = isNullValue(v) ? QByteArray("") : detail::TextSortKey(v.toString(), p.ci);
                        if (cacheable) {
                            if (r->sortKeys.size() <= k2)
                                r->sortKeys.resize(k2 + 1);
                            r->sortKeys[k2] = c.key[i];
                        }
                    }
                    const QByteArray &k = c.key[i];
                    c.null[i] = k.isEmpty();
                    quint64 pre = 0;
                    for (int b = 0; b < 8; ++b)
                        pre = (pre << 8) | (b < k.size() ? quint64(uchar(k.at(b))) : 0);
                    c.prefix[i] = pre;
                    continue;
                }
                const QVariant v = rowValue(r, p.field);
                c.null[i] = isNullValue(v);
                if (c.null[i])
                    continue;
                switch (p.field->type_) {
                case FieldType::Date:
                    c.num[i] = double(v.toDate().toJulianDay());
                    break;
                case FieldType::DateTime:
                    c.num[i] = double(v.toDateTime().toMSecsSinceEpoch());
                    break;
                case FieldType::Time:
                    c.num[i] = double(v.toTime().msecsSinceStartOfDay());
                    break;
                case FieldType::Boolean:
                    c.num[i] = v.toBool() ? 1 : 0;
                    break;
                default:
                    c.num[i] = v.toDouble();
                }
            }
        }
        std::vector<int> idx(n);
        for (int i = 0; i < n; ++i)
            idx[i] = i;
        const QVector<Row *> rows = view_;
        std::sort(idx.begin(), idx.end(), [&](int a, int b) {
            for (const Col &c : cols) {
                int r = 0;
                if (c.null[a] || c.null[b])
                    r = c.null[a] == c.null[b] ? 0 : (c.null[a] ? -1 : 1);
                else if (c.text)
                    r = c.key[a].compare(c.key[b]);
                else if (c.text) {
                    if (c.prefix[a] != c.prefix[b])
                        r = c.prefix[a] < c.prefix[b] ? -1 : 1;
                    else {
                        const QByteArray &ka = c.key[a], &kb = c.key[b];
                        const qsizetype la = ka.size(), lb = kb.size();
                        const qsizetype m = std::min(la, lb);
                        r = m > 8 ? std::memcmp(ka.constData() + 8, kb.constData() + 8, size_t(m - 8)) : 0;
                        if (r == 0)
                            r = la < lb ? -1 : (la > lb ? 1 : 0);
                    }
                } else
                    r = c.num[a] < c.num[b] ? -1 : (c.num[a] > c.num[b] ? 1 : 0);
                if (r != 0)
                    return c.desc ? r > 0 : r < 0;
            }
            return rows[a]->order < rows[b]->order;
        });
        for (int i = 0; i < n; ++i)
            view_[i] = rows[idx[i]];
    }
    viewDirty_ = false;
}

void DataSet::ensureView() const
{
    if (!viewDirty_ || !store_)
        return;
    Row *keep = cursorRow_;
    rebuildView();
    auto *self = const_cast<DataSet *>(this);
    int i = keep ? self->findInView(keep) : -1;
    if (i < 0)
        i = std::min(std::max(cur_, 0), int(view_.size()) - 1);
    self->cur_ = i;
    cursorRow_ = i >= 0 ? view_.at(i) : nullptr;
    if (view_.isEmpty())
        self->bof_ = self->eof_ = true;
}

void DataSet::invalidateView()
{
    viewDirty_ = true;
    ++calcGen_;
}

int DataSet::findInView(const Row *row) const
{
    for (int i = 0; i < view_.size(); ++i)
        if (view_.at(i) == row)
            return i;
    return -1;
}

int DataSet::insertPosition(const Row *row) const
{
    if (keySpec_.isEmpty()) {
        auto it = std::lower_bound(view_.begin(), view_.end(), row,
                                   [](const Row *a, const Row *b) { return a->order < b->order; });
        return int(it - view_.begin());
    }
    auto it = std::lower_bound(view_.begin(), view_.end(), row,
                               [this](const Row *a, const Row *b) { return rowLess(a, b); });
    return int(it - view_.begin());
}

void DataSet::resyncView(bool keepCurrent)
{
    if (!Active())
        return;
    Row *keep = keepCurrent ? cursorRow_ : nullptr;
    const int oldCur = cur_;
    invalidateView();
    rebuildView();
    int i = keep ? findInView(keep) : -1;
    if (i < 0)
        i = keepCurrent ? std::min(std::max(oldCur, 0), int(view_.size()) - 1) : (view_.isEmpty() ? -1 : 0);
    cur_ = i;
    cursorRow_ = i >= 0 ? view_.at(i) : nullptr;
    bof_ = eof_ = view_.isEmpty();
}

void DataSet::Resync()
{
    checkActive();
    resyncView(true);
    dataEvent(DataEvent::DataSetChange);
}

void DataSet::applyOrder()
{
    if (!Active())
        return;
    CheckBrowseMode();
    resyncView(true);
    dataEvent(DataEvent::DataSetChange);
}

void DataSet::SetIndexFieldNames(const QString &names)
{
    if (Active()) {
        KeySpec keyList = parseKeySpec(names);   // raises for an unknown field before anything changes
        indexFieldNames_ = names;
        indexName_.clear();
        keySpec_ = keyList;
        applyOrder();
    } else {
        indexFieldNames_ = names;
        indexName_.clear();
    }
}

void DataSet::SetIndexName(const QString &name)
{
    if (Active()) {
        KeySpec keyList;
        if (!name.isEmpty()) {
            const IndexDef *def = FindIndexDef(name);
            if (!def)
                databaseError(QStringLiteral("Index '%1' not found").arg(name));
            keyList = indexDefSpec(*def);
        }
        indexName_ = name;
        indexFieldNames_.clear();
        keySpec_ = keyList;
        applyOrder();
    } else {
        indexName_ = name;
        indexFieldNames_.clear();
    }
}

const QList<IndexDef> &DataSet::IndexDefs() const
{
    static const QList<IndexDef> none;
    return store_ ? store_->indexDefs : none;
}

const IndexDef *DataSet::FindIndexDef(const QString &name) const
{
    if (!store_)
        return nullptr;
    for (const IndexDef &d : store_->indexDefs)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

void DataSet::AddIndex(const QString &name, const QString &fields, IndexOptions options,
                       const QString &descFields, const QString &caseInsFields)
{
    if (!store_)
        store_ = std::make_shared<RowStore>();
    if (FindIndexDef(name))
        databaseError(QStringLiteral("Duplicate index name '%1'").arg(name));
    IndexDef def{name, fields, options, descFields, caseInsFields};
    if (Active())
        indexDefSpec(def);   // raises for an unknown field
    store_->indexDefs.append(def);
    store_->uniqueDirty = true;
}

void DataSet::DeleteIndex(const QString &name)
{
    if (!store_)
        return;
    for (int i = 0; i < store_->indexDefs.size(); ++i)
        if (store_->indexDefs.at(i).Name.compare(name, Qt::CaseInsensitive) == 0) {
            store_->indexDefs.removeAt(i);
            break;
        }
    store_->uniqueDirty = true;
    if (indexName_.compare(name, Qt::CaseInsensitive) == 0)
        SetIndexName(QString());
}

QStringList DataSet::IndexFieldList() const
{
    if (!indexName_.isEmpty()) {
        if (const IndexDef *d = FindIndexDef(indexName_))
            return SplitFieldNames(d->Fields);
    }
    return SplitFieldNames(indexFieldNames_);
}

void DataSet::SetFilter(const QString &text)
{
    if (Active() && filtered_) {
        std::shared_ptr<FilterExpression> expr;
        if (!text.trimmed().isEmpty())
            expr = FilterExpression::Parse(text, *this, filterOptions_);
        CheckBrowseMode();
        filterText_ = text;
        filterExpr_ = expr;
        resyncView(true);
        dataEvent(DataEvent::DataSetChange);
    } else {
        filterText_ = text;
        filterExpr_.reset();
    }
}

void DataSet::SetFiltered(bool f)
{
    if (f == filtered_)
        return;
    if (Active()) {
        std::shared_ptr<FilterExpression> expr;
        if (f && !filterText_.trimmed().isEmpty())
            expr = FilterExpression::Parse(filterText_, *this, filterOptions_);
        CheckBrowseMode();
        filtered_ = f;
        filterExpr_ = expr;
        resyncView(true);
        dataEvent(DataEvent::DataSetChange);
    } else {
        filtered_ = f;
    }
}

void DataSet::SetFilterOptions(FilterOptions o)
{
    filterOptions_ = o;
    if (Active() && filtered_)
        SetFilter(filterText_);
}

void DataSet::SetRange(const QVariantList &startValues, const QVariantList &endValues)
{
    checkActive();
    if (keySpec_.isEmpty())
        databaseError(QStringLiteral("No index currently active"));
    CheckBrowseMode();
    QVariantList s, e;
    for (int i = 0; i < startValues.size() && i < keySpec_.size(); ++i)
        s << ConvertToFieldType(startValues.at(i), keySpec_.at(i).field->type_, 0);
    for (int i = 0; i < endValues.size() && i < keySpec_.size(); ++i)
        e << ConvertToFieldType(endValues.at(i), keySpec_.at(i).field->type_, 0);
    rangeStart_ = s;
    rangeEnd_ = e;
    rangeActive_ = true;
    resyncView(false);
    bof_ = true;
    dataEvent(DataEvent::DataSetChange);
}

void DataSet::CancelRange()
{
    if (!rangeActive_)
        return;
    rangeActive_ = false;
    rangeStart_.clear();
    rangeEnd_.clear();
    if (Active()) {
        CheckBrowseMode();
        resyncView(true);
        dataEvent(DataEvent::DataSetChange);
    }
}

void DataSet::SetMasterSource(DataSource *source)
{
    if (source && source->GetDataSet() == this)
        databaseError(QStringLiteral("Circular datalinks are not allowed"));
    masterSource_ = source;
    if (!source) {
        masterLink_.reset();
        masterValid_ = false;
    } else {
        if (!masterLink_)
            masterLink_ = std::make_unique<MasterLink>(this);
        masterLink_->SetDataSource(source);
    }
    if (Active())
        masterChanged();
}

void DataSet::SetMasterFields(const QString &fields)
{
    masterFields_ = fields;
    if (Active())
        masterChanged();
}

void DataSet::SetDetailFields(const QString &fields)
{
    detailFields_ = fields;
    if (Active())
        masterChanged();
}

bool DataSet::readMasterValues(QVariantList &values) const
{
    values.clear();
    if (!masterSource_ || masterFields_.isEmpty())
        return false;
    DataSet *m = masterSource_->GetDataSet();
    if (!m || !m->Active())
        return false;
    for (const QString &n : SplitFieldNames(masterFields_))
        values << m->FieldByName(n).Value();
    return true;
}

void DataSet::masterChanged()
{
    QVariantList values;
    const bool valid = readMasterValues(values);
    if (valid == masterValid_ && values.size() == masterValues_.size()) {
        bool same = true;
        for (int i = 0; i < values.size() && same; ++i)
            same = values.at(i) == masterValues_.at(i);
        if (same && valid)
            return;
    }
    CheckBrowseMode();
    masterValues_ = values;
    masterValid_ = valid;
    masterReload();
    resyncView(false);
    First();
}

// ---------------------------------------------------------------------------
// navigation

bool DataSet::IsEmpty() const
{
    if (!Active())
        return true;
    if (state_ == DataSetState::Insert)
        return false;
    return view().isEmpty();
}

int DataSet::RecordCount() const
{
    if (!Active())
        return 0;
    return view().size();
}

int DataSet::RecNo() const
{
    if (!Active() || state_ == DataSetState::Insert)
        return -1;
    ensureView();
    return cur_ < 0 ? -1 : cur_ + 1;
}

void DataSet::SetRecNo(int recNo)
{
    checkActive();
    ensureView();
    if (view_.isEmpty())
        return;
    const int target = std::clamp(recNo, 1, int(view_.size())) - 1;
    if (target != cur_)
        MoveBy(target - cur_);
}

void DataSet::moveTo(int index)
{
    ensureView();
    cur_ = view_.isEmpty() ? -1 : std::clamp(index, 0, int(view_.size()) - 1);
    cursorRow_ = cur_ >= 0 ? view_.at(cur_) : nullptr;
}

void DataSet::scrollTo(int index, bool bof, bool eof, bool checked)
{
    if (!checked) {
        checkActive();
        settleDetails();
        CheckBrowseMode();
        if (BeforeScroll)
            BeforeScroll(*this);
    }
    ensureView();
    moveTo(index < 0 ? int(view_.size()) - 1 : index);
    bof_ = bof || view_.isEmpty();
    eof_ = eof || view_.isEmpty();
    dataEvent(DataEvent::DataSetChange);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::First() { scrollTo(0, true, false); }
void DataSet::Last() { scrollTo(-1, false, true); }

int DataSet::MoveBy(int distance)
{
    checkActive();
    settleDetails();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    ensureView();
    if ((distance > 0 && eof_) || (distance < 0 && bof_) || distance == 0)
        return 0;
    bof_ = eof_ = false;
    const int n = view_.size();
    int target = cur_ + distance;
    if (target >= n) {
        target = n - 1;
        eof_ = true;
    }
    if (target < 0) {
        target = 0;
        bof_ = true;
    }
    const int moved = target - cur_;
    moveTo(target);
    if (n == 0)
        bof_ = eof_ = true;
    if (moved != 0)
        dataEvent(DataEvent::DataSetScroll, nullptr, moved);
    if (AfterScroll)
        AfterScroll(*this);
    return moved;
}

void DataSet::Next() { MoveBy(1); }
void DataSet::Prior() { MoveBy(-1); }

// ---------------------------------------------------------------------------
// editing

bool DataSet::CanModify() const { return Active() && !readOnly_ && writable(); }

void DataSet::CheckBrowseMode()
{
    checkActive();
    // input a control holds without an edit yet (a grid's open cell editor)
    // is written first: it may start the edit that is then posted
    if (state_ == DataSetState::Browse)
        dataEvent(DataEvent::UpdateRecord);
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void DataSet::UpdateRecord()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        databaseError(QStringLiteral("Dataset not in edit or insert mode"));
    dataEvent(DataEvent::UpdateRecord);
}

void DataSet::setState(DataSetState s)
{
    if (state_ == s)
        return;
    state_ = s;
    modified_ = false;
    dataEvent(DataEvent::UpdateState);
}

void DataSet::Edit()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    checkActive();
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!CanModify())
        databaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (BeforeEdit)
        BeforeEdit(*this);
    Row *cur = currentRow();
    if (!cur)
        return;
    if (cur->status == UpdateStatus::Deleted)
        databaseError(QStringLiteral("Cannot modify a deleted record"));
    auto buf = std::make_unique<Row>();
    buf->id = cur->id;
    buf->order = cur->order;
    buf->values = cur->values;
    buf->rowid = cur->rowid;
    buf->status = cur->status;
    if (calcCount_ > 0) {
        if (cur->calcOwner != this || cur->calcGen != calcGen_)
            computeCalcFields(cur);
        buf->calc = cur->calc;
    }
    buf->calcOwner = this;
    editRow_ = std::move(buf);
    ++editSerial_;
    editTarget_ = cur;
    state_ = DataSetState::Edit;
    modified_ = false;
    dataEvent(DataEvent::UpdateState);
    dataEvent(DataEvent::RecordChange);
    if (AfterEdit)
        AfterEdit(*this);
}

void DataSet::beginInsertAppend(bool append)
{
    checkActive();
    settleDetails();
    CheckBrowseMode();
    if (!CanModify())
        databaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (BeforeInsert)
        BeforeInsert(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    ensureView();
    auto buf = std::make_unique<Row>();
    buf->values = QVector<QVariant>(store_->fields.size());
    buf->calc = QVector<QVariant>(calcCount_);
    buf->calcOwner = this;
    beforeInsertRow_ = cursorRow_;
    appending_ = append;
    insertPos_ = append ? int(view_.size()) : std::max(cur_, 0);
    editRow_ = std::move(buf);
    ++editSerial_;
    editTarget_ = nullptr;
    state_ = DataSetState::Insert;
    modified_ = false;
    bof_ = eof_ = false;
    dataEvent(DataEvent::UpdateState);
    try {
        for (Field *f : fields_)
            if (f->kind_ == FieldKind::Data && f->default_.isValid())
                slotRef(*f) = ConvertToFieldType(f->default_, f->type_, f->size_);
        if (masterSource_ && masterValid_) {
            const QStringList names = SplitFieldNames(DetailFields());
            for (int i = 0; i < names.size(); ++i) {
                Field *f = FindField(names.at(i));
                if (f && f->kind_ == FieldKind::Data)
                    slotRef(*f) = ConvertToFieldType(masterValues_.value(i), f->type_, f->size_);
            }
        }
        if (OnNewRecord)
            OnNewRecord(*this);
        if (AutoCalcFields && calcCount_ > 0)
            computeCalcFields(editRow_.get());
    } catch (...) {
        editRow_.reset();
        insertPos_ = -1;
        state_ = DataSetState::Browse;
        modified_ = false;
        resyncView(true);
        dataEvent(DataEvent::UpdateState);
        dataEvent(DataEvent::DataSetChange);
        throw;
    }
    modified_ = false;
    dataEvent(DataEvent::DataSetChange);
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::Insert() { beginInsertAppend(false); }
void DataSet::Append() { beginInsertAppend(true); }

void DataSet::putRecord(const QVariantList &values, bool append)
{
    beginInsertAppend(append);
    int i = 0;
    for (Field *f : fields_) {
        if (f->kind_ != FieldKind::Data)
            continue;
        if (i >= values.size())
            break;
        f->SetValue(values.at(i));
        ++i;
    }
    Post();
}

void DataSet::AppendRecord(const QVariantList &values) { putRecord(values, true); }
void DataSet::InsertRecord(const QVariantList &values) { putRecord(values, false); }

void DataSet::ClearFields()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        databaseError(QStringLiteral("Dataset not in edit or insert mode"));
    for (Field *f : fields_)
        if (f->kind_ == FieldKind::Data && !f->readOnly_)
            slotRef(*f) = QVariant();
    modified_ = true;
    dataEvent(DataEvent::RecordChange);
}

QString DataSet::uniqueKey(const KeySpec &keyList, const Row *row) const
{
    QString k;
    for (const KeyPart &p : keyList) {
        if (p.field->kind_ != FieldKind::Data)
            continue;
        k += uniqueKeyPart(row->values.value(p.field->slot_), p.field->type_, p.ci);
        k += QChar(0x1F);
    }
    return k;
}

void DataSet::checkUnique(const Row &buffer, const Row *self) const
{
    if (!store_)
        return;
    for (const IndexDef &def : store_->indexDefs) {
        if (!(def.Options & (ixUnique | ixPrimary)))
            continue;
        QHash<QString, Row *> &map = store_->uniqueMaps[def.Name];
        if (store_->uniqueDirty || map.isEmpty()) {
            for (auto &m : store_->uniqueMaps)
                m.clear();
            for (const IndexDef &d2 : store_->indexDefs) {
                if (!(d2.Options & (ixUnique | ixPrimary)))
                    continue;
                const KeySpec s2 = indexDefSpec(d2);
                QHash<QString, Row *> &m2 = store_->uniqueMaps[d2.Name];
                for (auto &r : store_->rows) {
                    if (r->status == UpdateStatus::Deleted)
                        continue;
                    m2.insert(uniqueKey(s2, r.get()), r.get());
                }
            }
            store_->uniqueDirty = false;
        }
        Row *other = map.value(uniqueKey(indexDefSpec(def), &buffer));
        if (other && other != self)
            databaseError(QStringLiteral("Key violation."));
    }
}

Row *DataSet::addCheckedRow(std::unique_ptr<Row> row)
{
    // checkUnique has just brought the key maps up to date: extend them by
    // the new row instead of rebuilding them at the next post
    const bool keysCurrent = !store_->uniqueDirty;
    Row *added = store_->addRow(std::move(row));
    if (!keysCurrent || added->status == UpdateStatus::Deleted)
        return added;
    store_->uniqueDirty = false;
    for (const IndexDef &def : store_->indexDefs)
        if (def.Options & (ixUnique | ixPrimary))
            store_->uniqueMaps[def.Name].insert(uniqueKey(indexDefSpec(def), added), added);
    return added;
}

void DataSet::postInternal()
{
    // required fields
    for (Field *f : fields_) {
        if (f->kind_ == FieldKind::Data && f->required_ && !f->readOnly_ && f->type_ != FieldType::AutoInc
            && isNullValue(editRow_->values.value(f->slot_)))
            requiredFieldError(*f);
    }
    const bool inserting = state_ == DataSetState::Insert;
    Row *target = inserting ? nullptr : editTarget_;
    if (!inserting && target && !store_->byId.contains(target->id))
        databaseError(QStringLiteral("Record not found"));
    // auto-increment fields of an in-memory table
    if (inserting) {
        for (Field *f : fields_)
            if (f->kind_ == FieldKind::Data && f->type_ == FieldType::AutoInc
                && isNullValue(editRow_->values.value(f->slot_)) && localAutoInc()) {
                editRow_->values[f->slot_] = QVariant::fromValue<qlonglong>(store_->nextAutoInc++);
            }
    }
    checkUnique(*editRow_, target);
    doPostRow(target, *editRow_);   // may throw: the data set stays in its edit state

    Row *posted = nullptr;
    if (inserting) {
        auto row = std::make_unique<Row>();
        row->values = editRow_->values;
        row->rowid = editRow_->rowid;
        row->status = store_->logChanges ? UpdateStatus::Inserted : UpdateStatus::Unmodified;
        // natural position: appended at the end, inserted before the row that was current
        if (appending_ || !beforeInsertRow_ || !store_->byId.contains(beforeInsertRow_->id)) {
            row->order = store_->nextOrder;
            store_->nextOrder += 1024;
        } else {
            const qint64 hi = beforeInsertRow_->order;
            qint64 lo = 0;
            for (auto &r : store_->rows)
                if (r->order < hi && r->order > lo)
                    lo = r->order;
            if (hi - lo < 2) {
                store_->renumberOrders();
                lo = 0;
                for (auto &r : store_->rows)
                    if (r->order < beforeInsertRow_->order && r->order > lo)
                        lo = r->order;
            }
            row->order = (lo + beforeInsertRow_->order) / 2;
        }
        posted = addCheckedRow(std::move(row));
        for (Field *f : fields_)
            if (f->kind_ == FieldKind::Data && f->type_ == FieldType::AutoInc) {
                const qlonglong v = posted->values.value(f->slot_).toLongLong();
                if (v >= store_->nextAutoInc)
                    store_->nextAutoInc = v + 1;
            }
    } else {
        posted = target;
        if (store_->logChanges && posted->status == UpdateStatus::Unmodified) {
            posted->original = std::make_unique<QVector<QVariant>>(posted->values);
            posted->status = UpdateStatus::Modified;
        }
        posted->values = editRow_->values;
        posted->rowid = editRow_->rowid;
        posted->sortKeys.clear();
        ++store_->version;
        store_->uniqueDirty = true;
    }
    posted->calcOwner = nullptr;
    // own view: move the row to its place; other cursors rebuild when used
    editRow_.reset();
    editTarget_ = nullptr;
    insertPos_ = -1;
    ensureView();
    // a new row is not in the view yet; an edited one is normally where the cursor is
    int old = -1;
    if (!inserting)
        old = (cur_ >= 0 && cur_ < view_.size() && view_.at(cur_) == posted) ? cur_ : findInView(posted);
    if (old >= 0)
        view_.remove(old);
    if (rowVisible(posted)) {
        const int pos = insertPosition(posted);
        view_.insert(pos, posted);
        cur_ = pos;
    } else {
        cur_ = view_.isEmpty() ? -1 : std::clamp(old >= 0 ? old : cur_, 0, int(view_.size()) - 1);
    }
    cursorRow_ = cur_ >= 0 ? view_.at(cur_) : nullptr;
    for (DataSet *c : store_->cursors)
        if (c != this)
            c->storeChanged(posted, inserting ? 0 : 1);
}

void DataSet::Post()
{
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    UpdateRecord();
    // the editor text UpdateRecord wrote may have posted or cancelled the
    // record already (a field hook): nothing is left to post
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    dataEvent(DataEvent::CheckBrowseMode);
    if (BeforePost)
        BeforePost(*this);
    postInternal();
    endEditing();
    ++calcGen_;
    dataEvent(DataEvent::DataSetChange);
    if (AfterPost)
        AfterPost(*this);
}

void DataSet::endEditing()
{
    editRow_.reset();
    editTarget_ = nullptr;
    insertPos_ = -1;
    bof_ = eof_ = view_.isEmpty();
    state_ = DataSetState::Browse;
    modified_ = false;
    dataEvent(DataEvent::UpdateState);
}

void DataSet::Cancel()
{
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    dataEvent(DataEvent::CheckBrowseMode);
    if (BeforeCancel)
        BeforeCancel(*this);
    const bool wasInsert = state_ == DataSetState::Insert;
    Row *back = beforeInsertRow_;
    endEditing();
    if (wasInsert) {
        ensureView();
        const int i = back ? findInView(back) : -1;
        if (i >= 0)
            moveTo(i);
        else
            moveTo(std::max(cur_, 0));
    }
    bof_ = eof_ = view_.isEmpty();
    dataEvent(DataEvent::DataSetChange);
    if (AfterCancel)
        AfterCancel(*this);
}

void DataSet::Delete()
{
    checkActive();
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        databaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!CanModify())
        databaseError(QStringLiteral("Cannot modify a read-only dataset"));
    dataEvent(DataEvent::CheckBrowseMode);
    if (BeforeDelete)
        BeforeDelete(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    Row *row = currentRow();
    if (row->status == UpdateStatus::Deleted)
        databaseError(QStringLiteral("Record already deleted"));
    doDeleteRow(row);
    const int pos = cur_;
    ensureView();
    view_.remove(pos);
    for (DataSet *c : store_->cursors)
        if (c != this)
            c->storeChanged(row, 2);
    if (store_->logChanges && row->status != UpdateStatus::Inserted) {
        if (!row->original)
            row->original = std::make_unique<QVector<QVariant>>(row->values);
        else
            row->values = *row->original;
            row->sortKeys.clear();
        row->status = UpdateStatus::Deleted;
        ++store_->version;
        store_->uniqueDirty = true;
        if (rowVisible(row))   // a status filter that shows deleted rows
            view_.insert(insertPosition(row), row);
    } else {
        store_->removeRow(row);
    }
    editRow_.reset();
    editTarget_ = nullptr;
    cur_ = view_.isEmpty() ? -1 : std::min(pos, int(view_.size()) - 1);
    cursorRow_ = cur_ >= 0 ? view_.at(cur_) : nullptr;
    state_ = DataSetState::Browse;
    modified_ = false;
    bof_ = eof_ = view_.isEmpty();
    ++calcGen_;
    dataEvent(DataEvent::UpdateState);
    dataEvent(DataEvent::DataSetChange);
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::storeChanged(Row *row, int kind)
{
    if (!Active())
        return;
    if (kind == 2 || kind == 3) {
        // a removed row may be this cursor's current or edited row
        if (editTarget_ == row && state_ == DataSetState::Edit) {
            editRow_.reset();
            editTarget_ = nullptr;
            state_ = DataSetState::Browse;
            modified_ = false;
            dataEvent(DataEvent::UpdateState);
        }
        if (beforeInsertRow_ == row)
            beforeInsertRow_ = nullptr;
        if (kind == 3 || cursorRow_ == row) {
            ensureView();
            const int i = kind == 3 ? -1 : findInView(row);
            if (i >= 0) {
                view_.remove(i);
                cur_ = view_.isEmpty() ? -1 : std::min(i, int(view_.size()) - 1);
                cursorRow_ = cur_ >= 0 ? view_.at(cur_) : nullptr;
            } else if (kind == 3) {
                cursorRow_ = nullptr;
            }
        }
    }
    invalidateView();
    dataEvent(DataEvent::DataSetChange);
}

void DataSet::doPostRow(Row *, Row &) {}
void DataSet::doDeleteRow(Row *) {}
void DataSet::doRefresh() {}
QVariant DataSet::rowKey(const Row *row) const { return row ? QVariant(row->id) : QVariant(); }

void DataSet::Refresh()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeRefresh)
        BeforeRefresh(*this);
    ensureView();
    const QVariant key = rowKey(cursorRow_);
    const int pos = cur_;
    cursorRow_ = nullptr;
    doRefresh();
    invalidateView();
    rebuildView();
    int i = -1;
    if (key.isValid())
        for (int k = 0; k < view_.size(); ++k)
            if (rowKey(view_.at(k)) == key) {
                i = k;
                break;
            }
    if (i < 0)
        i = view_.isEmpty() ? -1 : std::clamp(pos, 0, int(view_.size()) - 1);
    cur_ = i;
    cursorRow_ = i >= 0 ? view_.at(i) : nullptr;
    bof_ = eof_ = view_.isEmpty();
    dataEvent(DataEvent::DataSetChange);
    if (AfterRefresh)
        AfterRefresh(*this);
}

// ---------------------------------------------------------------------------
// search

int DataSet::findRow(const QStringList &names, const QVariantList &rawValues, LocateOptions options,
                     bool *exact) const
{
    if (exact)
        *exact = false;
    QVector<Field *> fs;
    for (const QString &n : names)
        fs << &FieldByName(n);
    QVariantList values;
    const bool partial = options & loPartialKey;
    const bool ci = options & loCaseInsensitive;
    for (int i = 0; i < fs.size(); ++i) {
        const QVariant raw = rawValues.value(i);
        if (IsTextType(fs.at(i)->type_))
            values << (isNullValue(raw) ? QVariant() : QVariant(raw.toString()));
        else
            values << ConvertToFieldType(raw, fs.at(i)->type_, fs.at(i)->size_);
    }
    auto matches = [&](const Row *r) {
        for (int i = 0; i < fs.size(); ++i) {
            const QVariant v = rowValue(r, fs.at(i));
            const QVariant &want = values.at(i);
            if (isNullValue(want) || isNullValue(v)) {
                if (isNullValue(want) != isNullValue(v))
                    return false;
                continue;
            }
            if (IsTextType(fs.at(i)->type_)) {
                const QString s = v.toString(), w = want.toString();
                const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
                if (partial ? !s.startsWith(w, cs) : s.compare(w, cs) != 0)
                    return false;
            } else if (CompareFieldValues(v, want, fs.at(i)->type_, false) != 0) {
                return false;
            }
        }
        return true;
    };
    const QVector<Row *> &rows = view();
    // the leading fields of the active order are the search fields: binary search
    bool indexed = !keySpec_.isEmpty() && keySpec_.size() >= fs.size();
    for (int i = 0; indexed && i < fs.size(); ++i)
        indexed = keySpec_.at(i).field == fs.at(i);
    if (indexed) {
        // compare a row with the search values in the index order, texts by their
        // case-insensitive order so that every candidate lies in one run
        auto cmp = [&](const Row *r) {
            for (int i = 0; i < fs.size(); ++i) {
                const KeyPart &p = keySpec_.at(i);
                const QVariant v = rowValue(r, p.field);
                int c;
                if (IsTextType(p.field->type_) && !isNullValue(v) && !isNullValue(values.at(i))) {
                    QString s = v.toString();
                    const QString w = values.at(i).toString();
                    if (partial)
                        s.truncate(w.size());
                    c = detail::CompareText(s, w, true);
                } else {
                    c = CompareFieldValues(v, values.at(i), p.field->type_, false);
                }
                if (c != 0)
                    return p.desc ? -c : c;
            }
            return 0;
        };
        int lo = 0, hi = rows.size();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (cmp(rows.at(mid)) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (int i = lo; i < rows.size() && cmp(rows.at(i)) == 0; ++i)
            if (matches(rows.at(i))) {
                if (exact)
                    *exact = true;
                return i;
            }
        if (options & loNearest)
            return rows.isEmpty() ? -1 : std::min(lo, int(rows.size()) - 1);
        return -1;
    }
    for (int i = 0; i < rows.size(); ++i)
        if (matches(rows.at(i))) {
            if (exact)
                *exact = true;
            return i;
        }
    return -1;
}

namespace {
QVariantList keyList(const QVariant &values, int count)
{
    if (count > 1 || values.metaType().id() == QMetaType::QVariantList)
        return values.toList();
    return {values};
}
} // namespace

bool DataSet::Locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options)
{
    checkActive();
    settleDetails();
    CheckBrowseMode();
    const QStringList names = SplitFieldNames(keyFields);
    if (BeforeScroll)
        BeforeScroll(*this);
    const int i = findRow(names, keyList(keyValues, names.size()), options);
    if (i < 0)
        return false;
    scrollTo(i, false, false, true);
    return true;
}

QVariant DataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const
{
    if (!Active())
        return QVariant();
    const QStringList names = SplitFieldNames(keyFields);
    const int i = findRow(names, keyList(keyValues, names.size()), 0);
    if (i < 0)
        return QVariant();
    const Row *saved = ctxRow_;
    ctxRow_ = view_.at(i);
    QVariant out;
    try {
        out = FieldValues(resultFields);
    } catch (...) {
        ctxRow_ = saved;
        throw;
    }
    ctxRow_ = saved;
    return out;
}

// ---------------------------------------------------------------------------
// bookmarks

Bookmark DataSet::GetBookmark() const
{
    if (!Active())
        return {};
    const Row *r = currentRow();
    if (!r)
        return {};
    return {r->id, store_.get()};
}

bool DataSet::BookmarkValid(const Bookmark &bm) const
{
    if (bm.IsEmpty() || !store_ || bm.store != store_.get() || !Active())
        return false;
    Row *r = store_->byId.value(bm.id);
    return r && findInView(r) >= 0;
}

void DataSet::GotoBookmark(const Bookmark &bm)
{
    checkActive();
    CheckBrowseMode();
    ensureView();
    Row *r = (bm.store == store_.get()) ? store_->byId.value(bm.id) : nullptr;
    const int i = r ? findInView(r) : -1;
    if (i < 0)
        databaseError(QStringLiteral("Record not found"));
    if (BeforeScroll)
        BeforeScroll(*this);
    scrollTo(i, false, false, true);
}

int DataSet::CompareBookmarks(const Bookmark &a, const Bookmark &b) const
{
    if (a.id == b.id)
        return 0;
    if (a.IsEmpty())
        return -1;
    if (b.IsEmpty())
        return 1;
    ensureView();
    const int ia = findInView(store_->byId.value(a.id)), ib = findInView(store_->byId.value(b.id));
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

// ---------------------------------------------------------------------------
// controls

void DataSet::DisableControls()
{
    if (disableCount_ == 0) {
        disableState_ = state_;
        enableEvent_ = DataEvent::DataSetChange;
    }
    ++disableCount_;
}

void DataSet::EnableControls()
{
    if (disableCount_ == 0)
        return;
    if (--disableCount_ == 0) {
        if (state_ != disableState_)
            dataEvent(DataEvent::UpdateState);
        if (state_ != DataSetState::Inactive && disableState_ != DataSetState::Inactive)
            dataEvent(enableEvent_);
    }
}

void DataSet::dataEvent(DataEvent event, Field *field, int info)
{
    if (ControlsDisabled()) {
        if ((event == DataEvent::UpdateState && state_ == DataSetState::Inactive) || event == DataEvent::LayoutChange)
            enableEvent_ = DataEvent::LayoutChange;
        return;
    }
    const QList<DataSource *> sources = sources_;
    for (DataSource *s : sources)
        if (sources_.contains(s))
            s->notify(event, field, info);
}

// ---------------------------------------------------------------------------
// rows by position

namespace {
struct CtxGuard {
    const Row *&ref;
    const Row *saved;
    CtxGuard(const Row *&r, const Row *v) : ref(r), saved(r) { ref = v; }
    ~CtxGuard() { ref = saved; }
};
} // namespace

int DataSet::BufferRowCount() const
{
    if (!Active())
        return 0;
    return view().size() + (state_ == DataSetState::Insert ? 1 : 0);
}

int DataSet::BufferCurrentRow() const
{
    if (!Active())
        return -1;
    if (state_ == DataSetState::Insert)
        return insertPos_;
    ensureView();
    return cur_;
}

void DataSet::WithBufferRow(int row, const std::function<void()> &fn) const
{
    ensureView();
    const Row *r = nullptr;
    if (state_ == DataSetState::Insert) {
        if (row == insertPos_)
            r = editRow_.get();
        else
            r = view_.value(row > insertPos_ ? row - 1 : row);
    } else if (state_ == DataSetState::Edit && row == cur_) {
        r = editRow_.get();
    } else {
        r = view_.value(row);
    }
    if (!r)
        return;
    CtxGuard g(ctxRow_, r);
    fn();
}

QVariant DataSet::BufferValue(int row, const Field &field) const
{
    QVariant out;
    WithBufferRow(row, [&] { out = field.Value(); });
    return out;
}

QString DataSet::BufferText(int row, const Field &field, bool display) const
{
    QString out;
    WithBufferRow(row, [&] { out = display ? field.DisplayText() : field.Text(); });
    return out;
}

void DataSet::MoveToBufferRow(int row)
{
    checkActive();
    if (row == BufferCurrentRow())
        return;
    if (state_ == DataSetState::Insert && row > insertPos_)
        --row;   // the inserted row goes away or moves on posting
    CheckBrowseMode();
    ensureView();
    if (view_.isEmpty())
        return;
    row = std::clamp(row, 0, int(view_.size()) - 1);
    if (row != cur_)
        MoveBy(row - cur_);
}

// ---------------------------------------------------------------------------
// change log

UpdateStatus DataSet::GetUpdateStatus() const
{
    if (state_ == DataSetState::Insert)
        return UpdateStatus::Inserted;
    const Row *r = ctxRow_ ? ctxRow_ : currentRow();
    return r ? r->status : UpdateStatus::Unmodified;
}

void DataSet::SetStatusFilter(UpdateStatusSet s)
{
    if (s == 0)
        s = usDefault;
    if (s == statusFilter_)
        return;
    statusFilter_ = s;
    if (Active()) {
        CheckBrowseMode();
        resyncView(false);
        dataEvent(DataEvent::DataSetChange);
    }
}

quint64 DataSet::DataVersion() const { return store_ ? store_->version : 0; }

quint64 DataSet::DataStore() const { return store_ ? store_->serial : 0; }

int DataSet::ChangeCount() const
{
    if (!store_)
        return 0;
    int n = 0;
    for (auto &r : store_->rows)
        if (r->status != UpdateStatus::Unmodified)
            ++n;
    return n;
}

} // namespace platform::ds
